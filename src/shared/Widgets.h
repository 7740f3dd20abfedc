// Null-safe widget writes for controllers: scene content may leave a reference unset.
#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/Widgets.h"

namespace hilo::shared {

inline void setShown(engine::GameObject* page, bool shown) {
  if (page) page->setActive(shown);
}

inline void setInteractable(engine::Button* button, bool on) {
  if (button) button->interactable = on;
}

inline void setText(engine::Text* text, const std::string& value) {
  if (text) text->text = value;
}

inline void setText(engine::Text* text, int value) {
  setText(text, std::to_string(value));
}

}  // namespace hilo::shared
