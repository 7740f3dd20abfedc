#include "game/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Runtime.h"
#include "engine/Widgets.h"

namespace hilo::game {

void ProgressBar::update() {
  if (currentPercent < 100 && isOn)
    currentPercent += static_cast<float>(engine().deltaTime()) * static_cast<float>(speed);
  // A fill amount is a share, 0 to 1, like any image's; the text shows the value as it is.
  if (auto* image = loadingBar ? loadingBar->get<engine::Image>() : nullptr)
    image->fillAmount = std::clamp(currentPercent / 100, 0.0f, 1.0f);
  if (auto* text = textPercent ? textPercent->get<engine::Text>() : nullptr)
    text->text = std::to_string(static_cast<long long>(std::trunc(currentPercent))) + "%";
}

void ProgressBar::describe(engine::FieldTable& f) {
  HILO_FIELD(f, loadingBar);
  HILO_FIELD(f, textPercent);
  HILO_FIELD(f, isOn);
  HILO_FIELD(f, currentPercent);
  HILO_FIELD(f, speed);
}

}  // namespace hilo::game
