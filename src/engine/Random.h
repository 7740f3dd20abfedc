// The one seedable random source of an app run.
#pragma once

#include <cstdint>
#include <random>

namespace hilo::engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
  void seed(std::uint64_t s) { gen_.seed(s); }
  // A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(gen_);
  }
  // A number in [lo, hi].
  float value(float lo, float hi) {
    std::uniform_real_distribution<float> d(lo, hi);
    return d(gen_);
  }

 private:
  std::mt19937_64 gen_;
};

}  // namespace hilo::engine
