// The game's sounds: short clips synthesised at start-up, mixed as one-shots through SDL audio.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace hilo::app {

using Clip = std::vector<float>;  // mono samples at Sound::kRate

// Clip synthesis is apart from the device so that it can be checked without audio.
std::map<std::string, Clip, std::less<>> synthesiseClips();

class Sound {
 public:
  static constexpr int kRate = 44100;

  Sound();
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Opens the audio device; false (and silence from then on) when there is none.
  bool open(std::string& error);
  bool isOpen() const { return device_ != 0; }
  // Unknown names get a default blip.
  void play(std::string_view clip);

 private:
  static void callback(void* self, std::uint8_t* stream, int bytes);
  void mix(float* out, int frames);

  struct Voice {
    const Clip* clip;
    std::size_t at;
  };
  std::map<std::string, Clip, std::less<>> clips_;
  std::vector<Voice> voices_;
  std::mutex mutex_;
  std::uint32_t device_ = 0;
};

}  // namespace hilo::app
