/*
 * Paints the scene into ImGui's background draw list each frame and answers pointer, wheel and key
 * input from what that frame put on screen. draw() walks the object tree and appends an entry to
 * drawn_ for what it paints, in paint order; hit() reads that list backwards, so the topmost entry
 * wins. Input therefore works on the rectangles of the last draw, and has nothing to hit before
 * the first one. Layouts are in canvas units, and map_ turns them into window pixels, which is
 * also what the input methods take. Presses, the field in edit, its buffer and scroll offsets
 * outlive a frame, so draw() drops those whose field or text is no longer shown.
 */
#include "app/SceneView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "app/TextLayout.h"
#include "engine/Widgets.h"
#include "services/DesktopAds.h"

namespace hilo::app {

namespace {

// One palette: deep indigo night, a felt-green table, gold for what the player presses.
constexpr ImU32 kBackTop = IM_COL32(34, 40, 86, 255);
constexpr ImU32 kBackBottom = IM_COL32(14, 17, 44, 255);
constexpr ImU32 kLetterbox = IM_COL32(8, 9, 22, 255);
constexpr ImU32 kPanel = IM_COL32(42, 49, 104, 255);  // opaque: nothing reads through
constexpr ImU32 kPanelEdge = IM_COL32(92, 104, 190, 255);
constexpr ImU32 kBar = IM_COL32(30, 36, 80, 225);
constexpr ImU32 kDim = IM_COL32(5, 6, 18, 120);
constexpr ImU32 kGold = IM_COL32(255, 197, 61, 255);
constexpr ImU32 kGoldLight = IM_COL32(255, 216, 120, 255);
constexpr ImU32 kGoldDark = IM_COL32(196, 134, 22, 255);
constexpr ImU32 kInk = IM_COL32(30, 26, 52, 255);
constexpr ImU32 kSecondary = IM_COL32(66, 78, 160, 255);
constexpr ImU32 kSecondaryLight = IM_COL32(86, 100, 190, 255);
constexpr ImU32 kSecondaryDark = IM_COL32(40, 48, 110, 255);
constexpr ImU32 kGrey = IM_COL32(96, 100, 128, 255);
constexpr ImU32 kGreyDark = IM_COL32(64, 67, 90, 255);
constexpr ImU32 kGreyText = IM_COL32(170, 174, 196, 255);
constexpr ImU32 kWhite = IM_COL32(246, 246, 252, 255);
constexpr ImU32 kCaption = IM_COL32(168, 178, 228, 255);
constexpr ImU32 kWin = IM_COL32(38, 180, 110, 245);
constexpr ImU32 kGuard = IM_COL32(58, 62, 92, 255);
constexpr ImU32 kToast = IM_COL32(16, 18, 40, 230);
constexpr std::array<ImU32, 6> kConfetti{
    IM_COL32(255, 197, 61, 255),  IM_COL32(255, 92, 120, 255),  IM_COL32(80, 200, 255, 255),
    IM_COL32(120, 230, 140, 255), IM_COL32(200, 120, 255, 255), IM_COL32(255, 255, 255, 255)};

// A toast is opaque for the first 2.1 of these seconds and fades over the last 0.4, see
// drawToasts.
constexpr double kToastSeconds = 2.5;
constexpr double kConfettiSeconds = 2.4;
constexpr float kWheelStep = 120;  // canvas units a wheel notch scrolls
// Counted in bytes, not characters: textInput compares it with the size of the UTF-8 buffer.
constexpr std::size_t kFieldMaxBytes = 255;

// An object without a size paints nothing and takes no press, but drawTree still visits its
// children.
bool hasRect(const engine::Layout& l) {
  return l.w > 0 && l.h > 0;
}

// Styles that stop a press even without a button, so that it does not reach what lies beneath
// them.
bool blocksPointer(const std::string& style) {
  return style == "page" || style == "dialog" || style == "bar" || style == "guard" ||
         style == "win" || style == "badge";
}

// Multiplies channel by channel, alpha included: a white, opaque colour leaves the base as it is.
ImU32 tint(ImU32 base, const engine::Colour& c) {
  ImVec4 v = ImGui::ColorConvertU32ToFloat4(base);
  return ImGui::ColorConvertFloat4ToU32({v.x * c.r, v.y * c.g, v.z * c.b, v.w * c.a});
}

// Deterministic per-piece randomness for confetti: the same piece moves the same way each frame.
float hash01(std::uint32_t n) {
  n = (n ^ 61u) ^ (n >> 16);
  n *= 9u;
  n ^= n >> 4;
  n *= 0x27d4eb2du;
  n ^= n >> 15;
  // The low 24 bits over 2^24 give a value from 0 up to but not including 1; a float holds 24 bits
  // exactly, so the largest one is not rounded up to 1.
  return static_cast<float>(n & 0xffffffu) / 16777216.0f;
}

}  // namespace

// Stores the end time rather than the start, so now must come from the same clock as the one given
// to draw().
void SceneView::toast(std::string text, double now) {
  toasts_.push_back({std::move(text), now + kToastSeconds});
}

void SceneView::shake(int milliseconds, double now) {
  // A new shake replaces the running one, even a longer one. shake(100, 5.0) lasts until 5.3
  // because of the minimum below, which also keeps the division by the duration in draw() away
  // from zero.
  shakeFrom_ = now;
  // Shorter than this would not be seen.
  shakeUntil_ = now + std::max(milliseconds, 300) / 1000.0;
}

// Searches from the top down. A dialog has two entries for one object, the dimmed canvas and then
// its panel, and this order returns the panel. Ad entries have no object and are found by their
// own name.
std::optional<Rect> SceneView::rectOf(std::string_view name) const {
  for (auto it = drawn_.rbegin(); it != drawn_.rend(); ++it)
    if ((it->object && it->object->name() == name) || (it->name && name == it->name))
      return it->rect;
  return std::nullopt;
}

// Only texts drawn in the "scroll" style have an entry; draw() removes the entry of one it no
// longer meets.
std::optional<float> SceneView::scrollOf(std::string_view name) const {
  for (const auto& [text, scroll] : scrolls_)
    if (text->object().name() == name) return scroll.offset;
  return std::nullopt;
}

// The topmost entry that takes the pointer; plain decoration is passed through. A disabled button
// or field still counts, so a press on it does not fall to what is behind.
const SceneView::Drawn* SceneView::hit(float x, float y) const {
  for (auto it = drawn_.rbegin(); it != drawn_.rend(); ++it) {
    if (!it->rect.contains(x, y)) continue;
    if (it->button || it->blocks || it->ad != AdTarget::None || it->scroll || it->field)
      return &*it;
  }
  return nullptr;
}

// The last value of an item repeats the test in hit(); the two must change together or the list
// would misreport what takes a press.
std::vector<SceneView::DrawnItem> SceneView::drawnItems() const {
  std::vector<DrawnItem> items;
  items.reserve(drawn_.size());
  for (const auto& d : drawn_)
    items.push_back(
        {d.object, d.rect, d.button || d.blocks || d.ad != AdTarget::None || d.scroll || d.field});
  return items;
}

// Null both when nothing takes the pointer there and when an ad does, since ad entries carry no
// object. On a button's face it is the child lying on top, not the button's own object.
const engine::GameObject* SceneView::objectAt(float x, float y) const {
  const Drawn* d = hit(x, y);
  return d ? d->object : nullptr;
}

// The focus is cleared before type() runs, so whatever that call sets off already finds no field
// in edit. A field that was entered but not changed gets no type() call.
void SceneView::endEdit(bool commit) {
  engine::InputField* field = focused_;
  focused_ = nullptr;
  focusScene_ = nullptr;
  if (commit && field && edited_) field->type(buffer_);
  edited_ = false;
}

// Typing works on buffer_, a copy of the field's text. The scene is remembered so that draw() can
// tell that the field went away without reading the field itself.
void SceneView::startEdit(engine::InputField* field) {
  focused_ = field;
  focusScene_ = &field->object().scene();
  buffer_ = field->text;
  edited_ = false;
}

bool SceneView::textInput(std::string_view utf8) {
  if (!focused_) return false;
  // Input that would pass the limit is refused whole, so no character is cut in half: at 253 bytes
  // a two-byte character still fits, a three-byte one does not.
  if (focused_->interactable && buffer_.size() + utf8.size() <= kFieldMaxBytes) {
    buffer_ += utf8;
    edited_ = true;
    focused_->edit(buffer_);
  }
  // True even when the text was refused: while a field is in edit the input belongs to it.
  return true;
}

// While a field is in edit this reports every key as taken, also those it does nothing with.
// Without one it returns false and changes nothing.
bool SceneView::editKey(std::string_view key) {
  if (!focused_) return false;
  if (key == "backspace" && focused_->interactable && !buffer_.empty()) {
    // Drop the last whole UTF-8 character.
    std::size_t n = buffer_.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(buffer_[n]) & 0xC0) == 0x80) --n;
    // Continuation bytes have the top bits 10. For an "é" at the end, bytes C3 A9, n starts on A9,
    // steps back to C3, and the resize removes both.
    buffer_.resize(n);
    edited_ = true;
    focused_->edit(buffer_);
  } else if (key == "tab" || key == "backtab") {
    // Looked up before endEdit(), which clears focused_. With no other usable field the edit
    // simply ends.
    engine::InputField* next = nextInput(focused_, key == "backtab");
    endEdit(true);
    if (next) startEdit(next);
  } else if (key == "return") {
    endEdit(true);
  } else if (key == "escape") {
    // Leaves without the closing type() call that return, tab and a press elsewhere make for
    // changed text.
    endEdit(false);
  }
  return true;
}

// Only arms a button or an ad; the click itself waits for pointerUp().
void SceneView::pointerDown(float x, float y) {
  const Drawn* d = hit(x, y);
  // A press on a field starts editing it; a press anywhere else ends the edit as leaving does.
  engine::InputField* field = d && d->field && d->field->interactable ? d->field : nullptr;
  // A second press on the field already in edit changes nothing, so the typed text is kept.
  if (field != focused_) {
    endEdit(true);
    if (field) startEdit(field);
  }
  pressed_ = d && d->button && d->button->interactable ? d->button : nullptr;
  pressedAd_ = d ? d->ad : AdTarget::None;
  // Text that scrolls follows the pointer while it is held, as on a touch screen.
  dragging_ = d ? d->scroll : nullptr;
  dragY_ = y;
}

void SceneView::pointerMove(float, float y) {
  if (!dragging_) return;
  // Looked up afresh on each move, because a draw since the press may have removed the entry when
  // its text left the screen.
  auto it = scrolls_.find(dragging_);
  if (it == scrolls_.end()) return;
  // Pixels become canvas units, so the text keeps pace with the pointer at any window size. At
  // scale 0.5, moving up from 300 to 250 gives move(100).
  it->second.move((dragY_ - y) / map_.scale);
  dragY_ = y;
}

// Scrolls only when the scrolling text is the topmost taker at the pointer; a dialog over it keeps
// the wheel from reaching it.
void SceneView::wheel(float x, float y, float notches) {
  const Drawn* d = hit(x, y);
  if (!d || !d->scroll) return;
  if (auto it = scrolls_.find(d->scroll); it != scrolls_.end())
    it->second.move(-notches * kWheelStep);
}

void SceneView::pointerUp(float x, float y) {
  // Copied and cleared first, so the press is over whichever way this method returns, and before
  // click(), close() or tap() runs.
  engine::Button* pressed = pressed_;
  const AdTarget pressedAd = pressedAd_;
  dragging_ = nullptr;
  pressed_ = nullptr;
  pressedAd_ = AdTarget::None;
  const Drawn* d = hit(x, y);
  // Press and release must land on the same ad target; sliding from the picture to the close
  // button does neither.
  if (ads_ && pressedAd != AdTarget::None && d && d->ad == pressedAd) {
    if (pressedAd == AdTarget::Close)
      ads_->close();
    else
      ads_->tap();
    return;
  }
  // Compares buttons, not entries: a press on the button's label and a release on its edge still
  // match, since the face carries the same button.
  if (!pressed || !d || d->button != pressed) return;
  // Tested again because the button may have been disabled or hidden between press and release.
  if (pressed->interactable && pressed->object().activeInHierarchy()) pressed->click();
}

// Presses the topmost button whose layout names this key, under the same conditions as a pointer
// would.
void SceneView::keyDown(std::string_view key) {
  for (auto it = drawn_.rbegin(); it != drawn_.rend(); ++it) {
    engine::Button* b = it->button;
    if (!b || !it->object || it->object->layout.key != key) continue;
    const ImVec2 c = it->rect.centre();
    const Drawn* top = hit(c.x, c.y);
    // If something else takes a press at the button's centre, such as a dialog over it, the key
    // does nothing; the search does not go on to a button further down.
    if (!top || top->button != b) return;
    if (b->interactable && b->object().activeInHierarchy()) b->click();
    return;
  }
}

// The first font at least as large as asked, so glyphs are scaled down rather than up; beyond the
// largest, the last one is used. The family must not be empty, and must run from small to large
// for this to be the closest fit.
ImFont* SceneView::pick(const std::vector<ImFont*>& family, float pixels) {
  for (auto* f : family)
    if (f->FontSize >= pixels) return f;
  return family.back();
}

void SceneView::text(const std::vector<ImFont*>& family, float size, const Rect& r, ImU32 colour,
                     std::string_view str, float vAlign) {
  if (str.empty() || size < 1) return;
  // Recorded as the whole string, before wrapping and whatever the clip rectangle hides.
  if (recordTexts_) textsDrawn_.emplace_back(str);
  // Smaller than this cannot be read.
  size = std::max(size, 12.0f);
  const float width = r.w * 0.92f;
  ImFont* font = pick(family, size);
  std::vector<std::string> lines = wrap(font, size, str, width);
  // Shrink until the lines fit both ways.
  for (int i = 0; i < 8; ++i) {
    float widest = 0;
    for (const auto& l : lines)
      widest = std::max(widest, font->CalcTextSizeA(size, 1e9f, 0, l.c_str()).x);
    const float height = static_cast<float>(lines.size()) * size * 1.12f;
    if (widest <= width && height <= r.h) break;
    // Each pass takes off 12 percent, so 60 becomes 52.8 and then about 46.5. After eight passes
    // the size is about 36 percent of the first, and the text is drawn then even if it still does
    // not fit. The font and the line breaks depend on the size, so both are redone.
    size *= 0.88f;
    font = pick(family, size);
    lines = wrap(font, size, str, width);
  }
  const float lineH = size * 1.12f;
  // vAlign 0 puts the block at the top, 0.5 in the middle and 1 at the bottom; the last term
  // splits the line spacing above and below the glyphs. One line of size 50 in a height of 100 at
  // 0.5 starts at 22 + 3 = 25, leaving 25 below.
  float y = r.y + (r.h - lineH * static_cast<float>(lines.size())) * vAlign + (lineH - size) / 2;
  for (const auto& l : lines) {
    const float w = font->CalcTextSizeA(size, 1e9f, 0, l.c_str()).x;
    dl_->AddText(font, size, {r.x + (r.w - w) / 2, y}, colour, l.c_str());
    y += lineH;
  }
}

// One pixel a row, four bytes each (RGBA), from the top colour in the first row to the bottom
// colour in the last. With three rows the red values are 34, 24 and 14. A single row takes the top
// colour, which avoids dividing by zero.
std::vector<unsigned char> SceneView::backdropColumn(int rows) {
  std::vector<unsigned char> pixels;
  const ImVec4 top = ImGui::ColorConvertU32ToFloat4(kBackTop);
  const ImVec4 bottom = ImGui::ColorConvertU32ToFloat4(kBackBottom);
  for (int i = 0; i < rows; ++i) {
    const float t = rows > 1 ? static_cast<float>(i) / static_cast<float>(rows - 1) : 0;
    for (float c : {top.x + (bottom.x - top.x) * t, top.y + (bottom.y - top.y) * t,
                    top.z + (bottom.z - top.z) * t})
      pixels.push_back(static_cast<unsigned char>(c * 255 + 0.5f));
    pixels.push_back(255);
  }
  return pixels;
}

// Must run inside an ImGui frame. The order of the calls below is the stacking order, both for
// what is seen and for what hit() finds first.
void SceneView::draw(engine::Engine& engine, float windowW, float windowH, double now) {
  dl_ = ImGui::GetBackgroundDrawList();
  drawn_.clear();
  textsDrawn_.clear();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  pointerX_ = mouse.x;
  pointerY_ = mouse.y;
  map_.fit(windowW, windowH);
  if (now < shakeUntil_) {
    // The sway fades linearly to nothing, at most 18 canvas units sideways and 7 up and down. It
    // shifts map_ itself, so the rectangles kept in drawn_ move with the picture and presses still
    // match.
    const double t = now - shakeFrom_;
    const double fade = 1 - t / (shakeUntil_ - shakeFrom_);
    map_.ox += map_.size(static_cast<float>(18 * fade * std::sin(t * 2 * 3.14159 * 26)));
    map_.oy += map_.size(static_cast<float>(7 * fade * std::cos(t * 2 * 3.14159 * 19)));
  }
  dl_->AddRectFilled({0, 0}, {windowW, windowH}, kLetterbox);
  const Rect canvas = map_.rect({0, 0, kCanvasWidth, kCanvasHeight});
  if (backdrop_)
    dl_->AddImage(backdrop_, canvas.min(), canvas.max());
  else
    dl_->AddRectFilledMultiColor(canvas.min(), canvas.max(), kBackTop, kBackTop, kBackBottom,
                                 kBackBottom);
  auto* scene = engine.scene();
  // A field of a scene that went away is no longer edited.
  if (focused_ && scene != focusScene_) {
    // Not endEdit(): the field may have gone with its scene, so it must not be touched.
    focused_ = nullptr;
    edited_ = false;
  }
  // Without a scene only the backdrop shows, and drawn_ stays empty, so no press finds a target.
  if (!scene) return;
  focusedDrawn_ = false;
  drawnInputs_.clear();
  // Marks every scroll as unseen; drawObject sets the flag again for those it meets, and the last
  // step of this method removes the rest.
  for (auto& [text, scroll] : scrolls_) scroll.drawn = false;
  dieView_.draw(dl_, map_, *scene);
  dl_->PushClipRect(canvas.min(), canvas.max(), true);
  // Starts from the roots only; drawTree reaches the others through their parents, which is what
  // gives them their place.
  for (const auto& o : scene->objects())
    if (!o->parent() && !o->destroyed()) drawTree(*o, {}, false);
  // The banner is part of the screen a dialog dims; an ad's own page covers everything.
  drawBanner();
  // Dialogs go over everything else, in the order they were met.
  drawingDialogs_ = true;
  // drawingDialogs_ must be set during this loop: otherwise drawTree would queue each dialog again
  // and the list would grow without end. It also means that a dialog inside a dialog is drawn in
  // its place in the tree.
  for (std::size_t i = 0; i < dialogs_.size(); ++i) {
    const Deferred d = dialogs_[i];
    drawTree(*d.object, d.parentCanvas, d.hasParentRect);
  }
  drawingDialogs_ = false;
  dialogs_.clear();
  // A field whose page closed is left without its edit.
  if (focused_ && !focusedDrawn_) endEdit(false);
  // Confetti and toasts add nothing to drawn_, so presses go through them. The ad adds its entries
  // last and so wins over the dialogs.
  drawConfetti(engine);
  drawAds();
  drawToasts(now);
  dl_->PopClipRect();
  std::erase_if(toasts_, [now](const Toast& t) { return t.until <= now; });
  // A page that closes starts from the top when it opens again.
  std::erase_if(scrolls_, [](const auto& entry) { return !entry.second.drawn; });
}

// Goes through the fields in the order they were last drawn, wrapping at both ends and skipping
// disabled ones. Null when from was not drawn or no other field is usable.
engine::InputField* SceneView::nextInput(const engine::InputField* from, bool back) const {
  const auto n = static_cast<std::ptrdiff_t>(drawnInputs_.size());
  const auto at = std::find(drawnInputs_.begin(), drawnInputs_.end(), from) - drawnInputs_.begin();
  if (at == n) return nullptr;
  for (std::ptrdiff_t step = 1; step < n; ++step) {
    // The remainder of a negative number is negative in C++, hence the added n: going back from 0
    // among 3 gives -1, then 2, the last field.
    auto* next = drawnInputs_[static_cast<std::size_t>(((at + (back ? -step : step)) % n + n) % n)];
    if (next->interactable) return next;
  }
  return nullptr;
}

// An inactive or destroyed object hides its whole subtree.
void SceneView::drawTree(engine::GameObject& o, const Rect& parentCanvas, bool hasParentRect) {
  if (!o.activeSelf() || o.destroyed()) return;
  if (o.layout.style == "dialog" && !drawingDialogs_) {
    // The parent's rectangle is kept along with the dialog, because it is drawn later, outside
    // this walk.
    dialogs_.push_back({&o, parentCanvas, hasParentRect});
    return;
  }
  const bool has = hasRect(o.layout);
  Rect r{o.layout.x, o.layout.y, o.layout.w, o.layout.h};
  if (has && hasParentRect) {
    // Positions are relative to the direct parent: a child at (20, 30) in a parent at (100, 200)
    // lands at (120, 230). Below an object without a size, children count from the canvas origin
    // again.
    r.x += parentCanvas.x;
    r.y += parentCanvas.y;
  }
  if (has) drawObject(o, r);
  for (auto* child : o.children()) drawTree(*child, r, has);
}

// Adds the object's entry to drawn_, then hands over to one drawing routine: button, input field,
// image and text in that order, or a panel when it has none of them.
void SceneView::drawObject(engine::GameObject& o, const Rect& canvasRect) {
  const Rect r = map_.rect(canvasRect);
  const auto& style = o.layout.style;
  if (style == "dialog") {
    // A dialog dims the game behind it and takes every press outside its panel.
    const Rect all = map_.rect({0, 0, kCanvasWidth, kCanvasHeight});
    dl_->AddRectFilled(all.min(), all.max(), kDim);
    drawn_.push_back({&o, all, nullptr, true});
  }
  auto* button = o.get<engine::Button>();
  // What is laid out on a button is its face: a press there is the button's.
  auto* faceOf = o.parent() && !button ? o.parent()->get<engine::Button>() : nullptr;
  // Must come before the drawing below, since the scroll branch and drawInput complete this entry
  // through drawn_.back().
  drawn_.push_back({&o, r, faceOf ? faceOf : button, !faceOf && blocksPointer(style)});
  if (button) return drawButton(o, *button, r);
  if (auto* field = o.get<engine::InputField>()) return drawInput(*field, r);
  if (auto* image = o.get<engine::Image>()) return drawImage(o, *image, r);
  if (auto* t = o.get<engine::Text>(); t && style == "scroll") {
    drawn_.back().scroll = t;
    // Creates the entry on first sight; later frames find the same one, which keeps the offset.
    Scroll& scroll = scrolls_[t];
    scroll.drawn = true;
    const float pixels = std::max(map_.size(40), 12.0f);
    drawScrollText(dl_, pick(fonts_.regular, pixels), pixels, r, map_.scale, kWhite, kCaption,
                   t->text, scroll);
    return;
  }
  if (auto* t = o.get<engine::Text>()) {
    // Text styles: share of the rectangle's height, largest size in canvas units, face, colour.
    struct TextStyle {
      float share, most;
      bool bold;
      ImU32 colour;
    };
    // The size is the share of the height up to the cap, both in canvas units: a balance 120 high
    // asks for 96 and gets 72, a caption 40 high gets 28.
    TextStyle ts{0.74f, 66, true, kWhite};
    if (style == "caption") ts = {0.7f, 34, false, kCaption};
    if (style == "balance") ts = {0.8f, 72, true, kGold};
    if (style == "title") ts = {0.7f, 84, true, kWhite};
    if (style == "ink") ts = {0.56f, 60, true, kInk};  // on a gold button's face
    text(ts.bold ? fonts_.bold : fonts_.regular,
         map_.size(std::min(canvasRect.h * ts.share, ts.most)), r, ts.colour, t->text);
    return;
  }
  drawPanel(o, r);
}

// Styles not named here end in the panel look at the bottom.
void SceneView::drawPanel(const engine::GameObject& o, const Rect& r) {
  const auto& style = o.layout.style;
  const auto& label = o.layout.label;
  const float round = map_.size(36);
  // A page inside a button is part of the button's face: only its label shows.
  if (o.parent() && o.parent()->get<engine::Button>()) {
    text(fonts_.bold, map_.size(std::min(o.layout.h * 0.42f, 88.0f)), r, kInk, label);
    return;
  }
  if (style == "canvas") {
    text(fonts_.bold, map_.size(120), {r.x, r.y + map_.size(160), r.w, map_.size(180)}, kGold,
         label);
    return;
  }
  // Paints nothing itself; its children are still drawn by drawTree.
  if (style == "group") return;
  if (style == "bar") {
    dl_->AddRectFilled(r.min(), r.max(), kBar, round);
    return;
  }
  if (style == "win") {
    // A darker slab 8 units lower shows below the face and gives it thickness.
    dl_->AddRectFilled({r.x, r.y + map_.size(8)}, {r.x + r.w, r.y + r.h + map_.size(8)},
                       IM_COL32(10, 90, 50, 255), map_.size(48));
    dl_->AddRectFilled(r.min(), r.max(), kWin, map_.size(48));
    text(fonts_.bold, map_.size(64), r, kWhite, label);
    return;
  }
  if (style == "guard") {
    dl_->AddRectFilled(r.min(), r.max(), kGuard, round);
    text(fonts_.bold, map_.size(60), r, kGreyText, label);
    return;
  }
  if (style == "badge") {
    dl_->AddRectFilled(r.min(), r.max(), kGold, map_.size(60));
    text(fonts_.bold, map_.size(60), r, kInk, label);
    return;
  }
  // "page" and "dialog": an opaque panel with its label as the title when it holds widgets.
  dl_->AddRectFilled(r.min(), r.max(), kPanel, round);
  dl_->AddRect(r.min(), r.max(), kPanelEdge, round, 0, std::max(1.0f, map_.size(4)));
  // Only active children with a size count; without one the label sits in the middle of the panel
  // instead of at its top.
  bool holdsWidgets = false;
  for (auto* child : o.children())
    if (child->activeSelf() && hasRect(child->layout)) holdsWidgets = true;
  // The title keeps clear of a close button in the panel's corner.
  if (holdsWidgets)
    text(
        fonts_.bold, map_.size(62),
        {r.x + r.w * 0.12f, r.y + map_.size(30), r.w * 0.76f, std::min(r.h * 0.3f, map_.size(170))},
        kWhite, label);
  else
    text(fonts_.bold, map_.size(62), r, kWhite, label);
}

void SceneView::drawButton(engine::GameObject& o, engine::Button& b, const Rect& r) {
  // Children laid out on the button (a spinner, a text) are its face; otherwise the label shows,
  // or the text of a child that has no place of its own.
  std::string label = o.layout.label;
  // A child with a size clears any label, since it is drawn over the button afterwards by drawTree
  // and the two would overlap.
  for (auto* child : o.children()) {
    if (!child->activeSelf()) continue;
    if (hasRect(child->layout)) {
      label.clear();
      break;
    }
    if (auto* t = child->get<engine::Text>(); t && o.layout.label.empty()) label = t->text;
  }
  const bool secondary = o.layout.style == "secondary";
  const bool hover = b.interactable && r.contains(pointerX_, pointerY_);
  // Looks pressed only while the pointer is still over it; sliding off raises it again.
  const bool down = b.interactable && pressed_ == &b && hover;
  ImU32 face = secondary ? (hover ? kSecondaryLight : kSecondary) : (hover ? kGoldLight : kGold);
  ImU32 edge = secondary ? kSecondaryDark : kGoldDark;
  ImU32 ink = secondary ? kWhite : kInk;
  if (!b.interactable) {
    face = kGrey;
    edge = kGreyDark;
    ink = kGreyText;
  }
  if (o.layout.style == "tap") {
    // A big round key to hammer: it sinks while pressed.
    const float radius = std::min(r.w, r.h) / 2 - map_.size(8);
    const ImVec2 c = r.centre();
    // How far the face stands above its edge disc. At rest 14 - 14 puts it at the centre of the
    // rectangle; pressed, 14 - 4 moves it down by 10 units.
    const float sink = map_.size(down ? 4 : 14);
    dl_->AddCircleFilled({c.x, c.y + map_.size(14)}, radius, edge, 64);
    dl_->AddCircleFilled({c.x, c.y + map_.size(14) - sink}, radius, face, 64);
    const float size = map_.size(std::min(o.layout.h * 0.3f, 120.0f));
    const Rect top{r.x, r.y + map_.size(14) - sink, r.w, r.h};
    text(fonts_.bold, size, top, ink, label);
    return;
  }
  const float round = std::min(r.h * 0.35f, map_.size(44));
  // The same idea for the flat key: the edge starts 9 units down, and the face starts at 0 at rest
  // and at 7 when pressed. The face is 9 units shorter than the rectangle, so at rest the edge
  // shows below it.
  const float lift = map_.size(down ? 2 : 9);
  const Rect top{r.x, r.y + map_.size(9) - lift, r.w, r.h - map_.size(9)};
  dl_->AddRectFilled({r.x, r.y + map_.size(9)}, r.max(), edge, round);
  dl_->AddRectFilled(top.min(), top.max(), face, round);
  const float size = map_.size(std::min(o.layout.h * 0.42f, 88.0f));
  text(fonts_.bold, size, top, ink, label);
}

void SceneView::drawInput(engine::InputField& field, const Rect& r) {
  // Drawn in the scene's own order like everything else, so that a dialog covers it.
  drawn_.back().field = &field;
  drawnInputs_.push_back(&field);
  const bool focused = focused_ == &field;
  // Tells draw() that the field is still on screen; an edit whose field is not met in a frame is
  // dropped.
  if (focused) focusedDrawn_ = true;
  const float round = map_.size(20);
  dl_->AddRectFilled(r.min(), r.max(), field.interactable ? kWhite : kGreyText, round);
  if (focused) dl_->AddRect(r.min(), r.max(), kGoldDark, round, 0, std::max(1.0f, map_.size(5)));
  // The field in edit shows the buffer, which may hold text that has not been committed.
  const std::string& value = focused ? buffer_ : field.text;
  std::string shown = value;
  if (field.password) {
    // One dot a character, not a byte.
    shown.clear();
    // Counts the bytes that start a character: "é1" is three bytes and gives two dots.
    for (const char c : value)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) shown += '*';
  }
  const bool hint = shown.empty();
  if (hint) shown = field.placeholder;
  const float size = std::max(r.h * 0.42f, 12.0f);
  ImFont* font = pick(fonts_.regular, size);
  const float pad = map_.size(24);
  const float room = r.w - 2 * pad;
  // The end of a long text stays in sight, where the player types.
  std::size_t from = 0;
  // Drops whole characters from the front until the rest fits. A placeholder is not shortened this
  // way; the clip rectangle cuts it.
  while (!hint && from < shown.size() &&
         font->CalcTextSizeA(size, 1e9f, 0, shown.c_str() + from).x > room) {
    ++from;
    while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80) ++from;
  }
  const float y = r.y + (r.h - size) / 2;
  dl_->PushClipRect(r.min(), r.max(), true);
  dl_->AddText(font, size, {r.x + pad, y}, hint ? kGrey : kInk, shown.c_str() + from);
  if (focused) {
    // The caret stands after the visible text, or at the left edge while the placeholder shows.
    const float w = hint ? 0 : font->CalcTextSizeA(size, 1e9f, 0, shown.c_str() + from).x;
    dl_->AddLine({r.x + pad + w + 2, y}, {r.x + pad + w + 2, y + size}, kInk,
                 std::max(1.0f, map_.size(4)));
  }
  dl_->PopClipRect();
}

void SceneView::drawImage(const engine::GameObject& o, const engine::Image& image, const Rect& r) {
  const auto& style = o.layout.style;
  if (style == "dot") {
    const float radius = std::min(r.w, r.h) / 2;
    dl_->AddCircleFilled(r.centre(), radius, tint(kGold, image.colour), 32);
    dl_->AddCircle(r.centre(), radius, kWhite, 32, std::max(1.0f, map_.size(4)));
    return;
  }
  if (style == "spinner") {
    const float radius = std::min(r.w, r.h) * 0.4f;
    // Driven by ImGui's clock at 6 radians a second, a little under one turn; the arc spans 4.5
    // radians, so a gap remains that makes the turning visible.
    const float a = static_cast<float>(ImGui::GetTime() * 6);
    dl_->PathArcTo(r.centre(), radius, a, a + 4.5f, 24);
    dl_->PathStroke(tint(kWhite, image.colour), 0, std::max(2.0f, map_.size(10)));
    return;
  }
  if (style == "badge") {
    dl_->AddRectFilled(r.min(), r.max(), tint(kGold, image.colour), map_.size(60));
    text(fonts_.bold, map_.size(58), r, kInk, o.layout.label);
    return;
  }
  const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
  if (style == "meter") {
    // A progress bar: a gold fill in a framed track, its caption over both.
    const float round = r.h / 2;
    dl_->AddRectFilled(r.min(), r.max(), IM_COL32(20, 24, 56, 230), round);
    // The fill is at least as wide as the bar is high, so that its round ends keep their shape: 5
    // percent of a bar 400 by 40 is drawn 40 wide, not 20. At zero the edge is the left side and
    // the whole caption is white.
    const float edge = fill > 0 ? r.x + std::max(r.w * fill, r.h) : r.x;
    if (fill > 0) dl_->AddRectFilled(r.min(), {edge, r.y + r.h}, tint(kGold, image.colour), round);
    dl_->AddRect(r.min(), r.max(), kPanelEdge, round, 0, std::max(1.0f, map_.size(3)));
    // The caption is dark over the fill and white over the track, so that no letter is lost
    // where the fill ends.
    dl_->PushClipRect(r.min(), {edge, r.y + r.h}, true);
    text(fonts_.bold, r.h * 0.62f, r, kInk, o.layout.label);
    dl_->PopClipRect();
    dl_->PushClipRect({edge, r.y}, r.max(), true);
    text(fonts_.bold, r.h * 0.62f, r, kWhite, o.layout.label);
    dl_->PopClipRect();
    return;
  }
  dl_->AddRectFilled(r.min(), r.max(), IM_COL32(20, 24, 56, 200), map_.size(12));
  if (fill > 0)
    dl_->AddRectFilled(r.min(), {r.x + r.w * fill, r.y + r.h}, tint(kWhite, image.colour),
                       map_.size(12));
  text(fonts_.bold, map_.size(std::min(o.layout.h * 0.5f, 56.0f)), r, kInk, o.layout.label);
}

// Keeps no state for the pieces: each position follows from the age of the burst and the piece's
// number. The scene must exist, which draw() has checked.
void SceneView::drawConfetti(const engine::Engine& engine) {
  const auto* scene = engine.scene();
  for (const auto& o : scene->objects()) {
    const auto* ps = o->get<engine::ParticleSystem>();
    // A negative playedAt means that no burst has been started.
    if (!ps || ps->playedAt < 0 || o->destroyed() || !o->activeInHierarchy()) continue;
    const float age = static_cast<float>(engine.time() - ps->playedAt);
    if (age < 0 || age > kConfettiSeconds) continue;
    // Bursts from above the table, where the die lands.
    const ImVec2 origin = map_.point(540, 900);
    // Fully opaque up to an age of 1.8 seconds, then fading to nothing at 2.4.
    const float fade = std::clamp((static_cast<float>(kConfettiSeconds) - age) / 0.6f, 0.0f, 1.0f);
    for (std::uint32_t i = 0; i < 140; ++i) {
      // Negative angles point up, as y grows downwards. The range runs from 8 to 92 percent of a
      // half turn, so no piece starts level.
      const float angle = -3.14159f * (0.08f + 0.84f * hash01(i * 3 + 1));
      const float speed = 700 + 1100 * hash01(i * 3 + 2);
      const float drag = 1.0f / (1.0f + age * 1.2f);
      const float x = std::cos(angle) * speed * age * drag;
      // The launch slows with age while the fall grows with its square. A piece sent straight up
      // at 1000 is after one second at -1000 / 2.2 + 750, about 295 units below where it began.
      const float y = std::sin(angle) * speed * age * drag + 0.5f * 1500 * age * age;
      const float spin = age * (4 + 8 * hash01(i * 7 + 5)) + hash01(i);
      const ImVec2 c{origin.x + map_.size(x), origin.y + map_.size(y)};
      // The height follows a cosine so that the piece seems to tumble; the added 1 keeps it from
      // vanishing when edge on.
      const float w = map_.size(16), h = map_.size(8) * std::abs(std::cos(spin * 1.7f)) + 1;
      const float cs = std::cos(spin), sn = std::sin(spin);
      auto corner = [&](float dx, float dy) {
        return ImVec2{c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs};
      };
      ImU32 colour = kConfetti[i % kConfetti.size()];
      colour = (colour & 0x00ffffffu) | (static_cast<ImU32>(fade * 255) << IM_COL32_A_SHIFT);
      dl_->AddQuadFilled(corner(-w, -h), corner(w, -h), corner(w, h), corner(-w, h), colour);
    }
  }
}

void SceneView::drawBanner() {
  if (ads_ && ads_->bannerShown()) {
    const Rect banner = map_.rect({0, 1860, kCanvasWidth, 60});
    dl_->AddRectFilled(banner.min(), banner.max(), IM_COL32(240, 240, 246, 255));
    text(fonts_.regular, map_.size(30), banner, IM_COL32(60, 64, 90, 255),
         "Ad - HiLo partner offers");
    // The entry has no object, so its name is what rectOf() finds it by.
    drawn_.push_back({nullptr, banner, nullptr, false, AdTarget::Tap, "Ad_Banner"});
  }
}

void SceneView::drawAds() {
  if (!ads_) return;
  const auto& showing = ads_->showing();
  if (!showing) return;
  // The ad is a page over everything: the picture is the tap target, the corner button closes.
  const Rect all = map_.rect({0, 0, kCanvasWidth, kCanvasHeight});
  dl_->AddRectFilled(all.min(), all.max(), IM_COL32(6, 7, 16, 250));
  const Rect picture = map_.rect({60, 360, 960, 1100});
  const float t = static_cast<float>(ImGui::GetTime());
  const auto shade = [t](float phase) {
    // Both waves stay within a byte: red runs from 20 to 220, blue from 60 to 240.
    return IM_COL32(static_cast<int>(120 + 100 * std::sin(t + phase)), 80,
                    static_cast<int>(150 + 90 * std::cos(t * 0.7f + phase)), 255);
  };
  dl_->AddRectFilledMultiColor(picture.min(), picture.max(), shade(0), shade(1.5f), shade(3),
                               shade(4.5f));
  text(fonts_.bold, map_.size(96),
       {picture.x, picture.y + picture.h * 0.25f, picture.w, map_.size(140)}, kWhite,
       showing->event.adType == platform::kAdInterstitial ? "Sponsored" : "Video ad");
  text(fonts_.regular, map_.size(44),
       {picture.x, picture.y + picture.h * 0.5f, picture.w, map_.size(80)}, kWhite,
       "Tap to visit our partner");
  std::string status;
  if (showing->rewarded)
    status =
        showing->remaining > 0
            ? "Reward in " + std::to_string(static_cast<int>(std::ceil(showing->remaining))) + " s"
            : "Reward earned - close the ad";
  else if (showing->remaining > 0)
    status = "Ends in " + std::to_string(static_cast<int>(std::ceil(showing->remaining))) + " s";
  text(fonts_.bold, map_.size(48), map_.rect({60, 1500, 960, 90}), kGold, status);
  // The full-canvas blocker goes in first and the two targets after it, so hit() finds the targets
  // before it, and a press anywhere else stops here instead of reaching the game.
  drawn_.push_back({nullptr, all, nullptr, true, AdTarget::None, nullptr});
  drawn_.push_back({nullptr, picture, nullptr, false, AdTarget::Tap, "Ad_Page"});
  const Rect close = map_.rect({900, 200, 120, 120});
  dl_->AddCircleFilled(close.centre(), close.w / 2, IM_COL32(255, 255, 255, 230), 32);
  const float k = close.w * 0.22f;
  const ImVec2 c = close.centre();
  dl_->AddLine({c.x - k, c.y - k}, {c.x + k, c.y + k}, kInk, std::max(2.0f, map_.size(10)));
  dl_->AddLine({c.x - k, c.y + k}, {c.x + k, c.y - k}, kInk, std::max(2.0f, map_.size(10)));
  drawn_.push_back({nullptr, close, nullptr, false, AdTarget::Close, "Ad_Close"});
}

void SceneView::drawToasts(double now) {
  // The newest toast is lowest and each older one sits 110 units higher; at a height of 90 that
  // leaves a gap of 20.
  float y = 1780;
  for (auto it = toasts_.rbegin(); it != toasts_.rend(); ++it) {
    // Expired toasts are removed only after this method has run, so one may still be in the list.
    if (it->until <= now) continue;
    const float alpha = static_cast<float>(std::clamp((it->until - now) / 0.4, 0.0, 1.0));
    const float size = map_.size(40);
    // As wide as the text plus 80 units, up to 1000; a longer message is wrapped and shrunk by
    // text().
    const float w =
        std::min(pick(fonts_.regular, size)->CalcTextSizeA(size, 1e9f, 0, it->text.c_str()).x +
                     map_.size(80),
                 map_.size(1000));
    const Rect r{map_.point(540, y).x - w / 2, map_.point(0, y).y, w, map_.size(90)};
    const ImU32 back =
        (kToast & 0x00ffffffu) | (static_cast<ImU32>(alpha * 230) << IM_COL32_A_SHIFT);
    const ImU32 ink =
        (kWhite & 0x00ffffffu) | (static_cast<ImU32>(alpha * 255) << IM_COL32_A_SHIFT);
    dl_->AddRectFilled(r.min(), r.max(), back, map_.size(45));
    text(fonts_.regular, size, r, ink, it->text);
    y -= 110;
  }
}

}  // namespace hilo::app
