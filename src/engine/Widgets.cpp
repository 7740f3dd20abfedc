/*
 * Carries out widget actions: button and field handlers run in list order from a copy, while
 * sounds and particle effects go to the engine's output.
 */
#include "engine/Widgets.h"

#include "engine/Engine.h"

namespace hilo::engine {

void Button::click() {
  // Copy: a handler may rewire or destroy this button.
  auto handlers = onClick;
  for (auto& h : handlers)
    if (h.call) h.call();
}

void InputField::edit(std::string value) {
  text = std::move(value);
  // Copied after the text is set, so handlers that read the field find the new value.
  auto changed = onValueChanged;
  for (auto& h : changed)
    if (h.call) h.call();
}

void InputField::type(std::string value) {
  edit(std::move(value));
  // Copied after edit() returns, so end-edit handlers wired by a change handler run too.
  auto ended = onEndEdit;
  for (auto& h : ended)
    if (h.call) h.call();
}

void AudioSource::playOneShot(const AudioClip& clip) {
  object().scene().engine().output().playSound(clip.name);
}

void ParticleSystem::play() {
  auto& engine = object().scene().engine();
  playedAt = engine.time();
  engine.output().playParticles(object().name());
  for (auto* child : object().children())
    if (auto* ps = child->get<ParticleSystem>()) ps->play();
}

}  // namespace hilo::engine
