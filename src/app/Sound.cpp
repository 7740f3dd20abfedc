#include "app/Sound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hilo::app {

namespace {

constexpr float kTwoPi = 6.2831853f;

std::size_t samples(float seconds) {
  return static_cast<std::size_t>(seconds * Sound::kRate);
}

// A tone from f0 to f1 Hz with a fast attack and an exponential decay, added into `clip` at
// `start`.
void tone(Clip& clip, float start, float length, float f0, float f1, float gain, float decay) {
  const std::size_t from = samples(start);
  const std::size_t n = samples(length);
  if (clip.size() < from + n) clip.resize(from + n, 0.0f);
  float phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / Sound::kRate;
    const float f = f0 + (f1 - f0) * (t / length);
    phase += kTwoPi * f / Sound::kRate;
    const float attack = std::min(1.0f, t / 0.004f);
    const float env = attack * std::exp(-t * decay) * (1.0f - t / length);
    // A touch of the second harmonic makes the tone rounder than a bare sine.
    clip[from + i] += gain * env * (std::sin(phase) + 0.25f * std::sin(2 * phase));
  }
}

// Low-passed noise: a knock, its brightness set by `smooth` (0 bright .. 1 dull).
void knock(Clip& clip, float length, float smooth, float gain, std::uint32_t seed) {
  const std::size_t n = samples(length);
  if (clip.size() < n) clip.resize(n, 0.0f);
  float y = 0;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float white = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    y = smooth * y + (1 - smooth) * white;
    const float t = static_cast<float>(i) / Sound::kRate;
    clip[i] += gain * y * std::exp(-t * 38.0f);
  }
}

}  // namespace

std::map<std::string, Clip, std::less<>> synthesiseClips() {
  std::map<std::string, Clip, std::less<>> clips;
  {
    Clip c;  // two bright bell notes, a coin
    tone(c, 0.0f, 0.12f, 988, 988, 0.35f, 14);
    tone(c, 0.07f, 0.30f, 1319, 1319, 0.35f, 9);
    clips["Coin_Win_Sound"] = std::move(c);
  }
  {
    Clip c;  // a falling tone, a heart lost
    tone(c, 0.0f, 0.45f, 440, 196, 0.4f, 4);
    clips["Stamina_Lose_Sound"] = std::move(c);
  }
  {
    Clip c;  // a rising arpeggio, hearts received
    tone(c, 0.0f, 0.16f, 523, 523, 0.3f, 10);
    tone(c, 0.09f, 0.16f, 659, 659, 0.3f, 10);
    tone(c, 0.18f, 0.30f, 784, 784, 0.3f, 7);
    clips["Received_Stamina_Sound"] = std::move(c);
  }
  {
    Clip c;  // a fanfare over a sparkle
    const float notes[] = {523, 659, 784, 1047, 784, 1047};
    for (int i = 0; i < 6; ++i)
      tone(c, 0.1f * static_cast<float>(i), 0.35f, notes[i], notes[i], 0.22f, 6);
    Clip sparkle;
    knock(sparkle, 0.8f, 0.2f, 0.05f, 99);
    if (c.size() < sparkle.size()) c.resize(sparkle.size(), 0.0f);
    for (std::size_t i = 0; i < sparkle.size(); ++i) c[i] += sparkle[i];
    clips["Celebration_Sound"] = std::move(c);
  }
  for (int i = 1; i <= 6; ++i) {
    Clip c;  // a knock on wood, each of the six a little different
    const float k = static_cast<float>(i);
    knock(c, 0.09f, 0.55f + 0.05f * k, 0.8f, 17u * static_cast<std::uint32_t>(i));
    tone(c, 0.0f, 0.07f, 150 + 25 * k, 110 + 20 * k, 0.35f, 45);
    clips["dice_Drop_Sound_" + std::to_string(i)] = std::move(c);
  }
  {
    Clip c;  // a short bright tick, one clicky tap
    tone(c, 0.0f, 0.05f, 1320, 990, 0.3f, 60);
    clips["Button_Click_Sound_1"] = std::move(c);
  }
  {
    Clip c;
    tone(c, 0.0f, 0.08f, 660, 660, 0.25f, 30);
    clips[""] = std::move(c);  // the default blip
  }
  for (auto& [name, c] : clips)
    for (auto& s : c) s = std::clamp(s, -1.0f, 1.0f);
  return clips;
}

Sound::Sound() : clips_(synthesiseClips()) {}

Sound::~Sound() {
  if (device_) SDL_CloseAudioDevice(device_);
}

bool Sound::open(std::string& error) {
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &Sound::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    error = SDL_GetError();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Sound::play(std::string_view name) {
  if (!device_) return;
  auto it = clips_.find(name);
  if (it == clips_.end()) it = clips_.find("");
  std::lock_guard lock(mutex_);
  // A burst of drops must not pile up without bound.
  if (voices_.size() >= 16) voices_.erase(voices_.begin());
  voices_.push_back({&it->second, 0});
}

void Sound::callback(void* self, std::uint8_t* stream, int bytes) {
  static_cast<Sound*>(self)->mix(reinterpret_cast<float*>(stream),
                                 bytes / static_cast<int>(sizeof(float)));
}

void Sound::mix(float* out, int frames) {
  std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames));
  std::lock_guard lock(mutex_);
  for (auto& v : voices_) {
    const std::size_t n = std::min(static_cast<std::size_t>(frames), v.clip->size() - v.at);
    for (std::size_t i = 0; i < n; ++i) out[i] += (*v.clip)[v.at + i];
    v.at += n;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.at >= v.clip->size(); });
  for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace hilo::app
