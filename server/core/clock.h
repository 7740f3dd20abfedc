// Server time: the clock the rules read and its UTC text form.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace hilo::server {

// Seconds since 1970-01-01 UTC.
using UnixSeconds = std::int64_t;

// The backend's clock; tests and the simulation set it by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual UnixSeconds now() const = 0;
};

class SystemClock final : public Clock {
 public:
  UnixSeconds now() const override;
};

// A clock that moves only when told; safe to read from any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(UnixSeconds start = 0) : now_(start) {}
  UnixSeconds now() const override { return now_.load(); }
  void set(UnixSeconds t) { now_.store(t); }
  void advance(std::int64_t seconds) { now_.fetch_add(seconds); }

 private:
  std::atomic<UnixSeconds> now_;
};

// Another clock moved by a shift; a test server's clock, shifted only where test mode allows it.
// Safe to read and shift from any thread.
class ShiftedClock final : public Clock {
 public:
  explicit ShiftedClock(const Clock& base) : base_(base) {}
  UnixSeconds now() const override { return base_.now() + shift_.load(); }
  // Moves the clock by `seconds` (negative: back); answers the whole shift since the start.
  std::int64_t shift(std::int64_t seconds) { return shift_.fetch_add(seconds) + seconds; }
  std::int64_t shiftSeconds() const { return shift_.load(); }

 private:
  const Clock& base_;
  std::atomic<std::int64_t> shift_{0};
};

// "YYYY-MM-DDTHH:MM:SSZ"; 86399 is 23:59:59 of day 0, 86400 is midnight of day 1.
std::string formatUtc(UnixSeconds t);

}  // namespace hilo::server
