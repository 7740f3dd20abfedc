// What both hosts of the client (the desktop window and the browser page) set up alike.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/Sound.h"
#include "engine/Output.h"

namespace hilo::app {

// One id a data folder, made on first run and kept in it: the device identity of this install.
std::string deviceId(const std::filesystem::path& dir);

// The engine's sound output, played through the host's mixer once there is one.
class SoundOutput : public engine::Output {
 public:
  explicit SoundOutput(Sound*& sound) : sound_(sound) {}
  void playSound(std::string_view clip) override {
    if (sound_) sound_->play(clip);
  }

 private:
  Sound*& sound_;
};

}  // namespace hilo::app
