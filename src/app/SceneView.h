// Draws the current scene from its content's layout: pages by style, texts, buttons, input
// fields, images, the 3D table and die, confetti, toasts and the vibration shake. It remembers
// where each object went, so that pointer input reaches what the player sees.
#pragma once

#include <imgui.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Canvas.h"
#include "app/DieView.h"
#include "app/ScrollText.h"
#include "engine/Engine.h"

namespace hilo::services {
class DesktopAds;
}

namespace hilo::app {

// Each family at several pixel sizes, smallest first: text is drawn from the nearest size at or
// above what it needs, so that it stays crisp at any window size.
struct Fonts {
  std::vector<ImFont*> bold, regular;
};

class SceneView {
 public:
  explicit SceneView(Fonts fonts) : fonts_(fonts) {}

  // The canvas's backdrop, top to bottom: a column one pixel wide of `rows` RGBA pixels.
  static std::vector<unsigned char> backdropColumn(int rows);
  // A texture of that column: the backdrop is then one textured rectangle, which SDL's software
  // renderer copies rather than shading a gradient pixel by pixel (a third of a changed frame).
  void setBackdrop(ImTextureID texture) { backdrop_ = texture; }

  // Draws one frame; `now` is wall-clock seconds (toasts and the shake run on it).
  void draw(engine::Engine& engine, float windowW, float windowH, double now);

  // Pointer input in window pixels; a button clicks when it is pressed and released on it.
  void pointerDown(float x, float y);
  void pointerUp(float x, float y);
  // A key went down ("space"): presses the button laid out with that key when the player can
  // see and press it (drawn, interactable, topmost at its centre).
  void keyDown(std::string_view key);
  void pointerMove(float x, float y);
  // Typed or pasted text (UTF-8) and editing keys ("backspace", "return", "escape", "tab",
  // "backtab") for the field being edited; false when no field is being edited. Each change is
  // the field's edit; return, tab and a press elsewhere end it.
  bool textInput(std::string_view utf8);
  bool editKey(std::string_view key);
  bool editing() const { return focused_ != nullptr; }
  // A mouse wheel turned over the pointer's place; positive notches scroll up.
  void wheel(float x, float y, float notches);

  // The window rectangle where the named object was drawn last frame.
  std::optional<Rect> rectOf(std::string_view name) const;
  // How far the named scrolling text is scrolled down, in canvas units, while it is drawn.
  std::optional<float> scrollOf(std::string_view name) const;

  void toast(std::string text, double now);
  // The desktop ad network whose ads (full-screen pages, a banner) are drawn over the scene.
  void setAds(services::DesktopAds* ads) { ads_ = ads; }
  void shake(int milliseconds, double now);

  // What was drawn last frame, back to front (tools and tests): the object (null for what is
  // not a scene object, such as an ad) and whether a press there stops at it.
  struct DrawnItem {
    const engine::GameObject* object;
    Rect rect;
    bool takesPointer;
  };
  std::vector<DrawnItem> drawnItems() const;
  // What a press at this window point reaches: the object, null for none or not a scene object.
  const engine::GameObject* objectAt(float x, float y) const;
  // Tests: keep every text drawn in a frame, in drawing order, from the next frame on.
  void recordTexts(bool on) { recordTexts_ = on; }
  const std::vector<std::string>& textsDrawn() const { return textsDrawn_; }

 private:
  enum class AdTarget { None, Close, Tap };
  struct Drawn {
    engine::GameObject* object;
    Rect rect;  // window pixels
    engine::Button* button;
    bool blocks;  // a panel that keeps pointer input from what lies under it
    AdTarget ad = AdTarget::None;
    const char* name = nullptr;      // for what is not a scene object
    engine::Text* scroll = nullptr;  // text the wheel and a drag scroll
    engine::InputField* field = nullptr;
  };

 private:
  void drawTree(engine::GameObject& o, const Rect& parentCanvas, bool hasParentRect);
  void drawObject(engine::GameObject& o, const Rect& canvasRect);
  void drawPanel(const engine::GameObject& o, const Rect& r);
  void drawButton(engine::GameObject& o, engine::Button& b, const Rect& r);
  void drawInput(engine::InputField& field, const Rect& r);
  // The interactable field after (or before) `from` in this frame's drawing order, wrapping.
  engine::InputField* nextInput(const engine::InputField* from, bool back) const;
  void drawImage(const engine::GameObject& o, const engine::Image& image, const Rect& r);
  void drawConfetti(const engine::Engine& engine);
  void drawToasts(double now);
  void drawBanner();
  void drawAds();
  static ImFont* pick(const std::vector<ImFont*>& family, float pixels);
  void text(const std::vector<ImFont*>& family, float size, const Rect& r, ImU32 colour,
            std::string_view text, float vAlign = 0.5f);
  const Drawn* hit(float x, float y) const;

  Fonts fonts_;
  DieView dieView_;
  CanvasMap map_;
  ImDrawList* dl_ = nullptr;
  std::vector<Drawn> drawn_;
  ImTextureID backdrop_ = nullptr;
  bool recordTexts_ = false;
  std::vector<std::string> textsDrawn_;
  struct Deferred {
    engine::GameObject* object;
    Rect parentCanvas;
    bool hasParentRect;
  };
  std::vector<Deferred> dialogs_;
  bool drawingDialogs_ = false;
  engine::Button* pressed_ = nullptr;
  AdTarget pressedAd_ = AdTarget::None;
  services::DesktopAds* ads_ = nullptr;
  float pointerX_ = -1, pointerY_ = -1;
  // Tab moves between the fields in drawing order: the last frame's fields.
  std::vector<engine::InputField*> drawnInputs_;
  // The field being edited, its text so far; committed when the edit ends.
  engine::InputField* focused_ = nullptr;
  std::string buffer_;
  bool edited_ = false;
  bool focusedDrawn_ = false;
  const engine::Scene* focusScene_ = nullptr;
  void endEdit(bool commit);
  void startEdit(engine::InputField* field);
  std::map<const engine::Text*, Scroll> scrolls_;
  engine::Text* dragging_ = nullptr;
  float dragY_ = 0;
  struct Toast {
    std::string text;
    double until;
  };
  std::vector<Toast> toasts_;
  double shakeFrom_ = 0, shakeUntil_ = 0;
};

}  // namespace hilo::app
