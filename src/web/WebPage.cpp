/*
 * Carries calls between the C++ client and the browser page: each EM_JS body runs as JavaScript,
 * and the public functions wrap it in C++ types. Text coming in is a malloc'd UTF-8 copy that
 * take() frees; text going out is a temporary that the JavaScript decodes before the call returns.
 * Work that belongs to the page itself goes to hooks on Module.
 */
#include "web/WebPage.h"

#include <emscripten.h>

#include <cstdlib>

namespace hilo::web {

namespace {

// clang-format off
EM_JS(char*, js_origin, (), {
  return stringToNewUTF8(window.location.origin);
});
// With noopener, window.open returns null even on success, so hiloLeft is called without looking
// at the result.
EM_JS(void, js_open, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener");
  if (Module.hiloLeft) Module.hiloLeft();
});
// Rounded to whole device pixels: 360 CSS pixels at a ratio of 2.625 give 945. A missing ratio
// counts as 1.
EM_JS(int, js_viewport_width, (), {
  return Math.round(document.documentElement.clientWidth * (window.devicePixelRatio || 1));
});
EM_JS(int, js_viewport_height, (), {
  return Math.round(document.documentElement.clientHeight * (window.devicePixelRatio || 1));
});
EM_JS(void, js_keyboard, (int shown), {
  if (Module.hiloKeyboard) Module.hiloKeyboard(shown !== 0);
});
EM_JS(void, js_back_handled, (int running), {
  if (Module.hiloBackHandled) Module.hiloBackHandled(running !== 0);
});
EM_JS(int, js_online, (), {
  return navigator.onLine ? 1 : 0;
});
EM_JS(void, js_save, (), {
  if (Module.hiloSave) Module.hiloSave();
});
EM_JS(char*, js_secret, (const char* name), {
  const s = Module.hiloSecrets && Module.hiloSecrets[UTF8ToString(name)];
  return typeof s === "string" ? stringToNewUTF8(s) : 0;
});
EM_JS(void, js_seal, (const char* name, const char* secret), {
  Module.hiloSeal(UTF8ToString(name), UTF8ToString(secret));
});
EM_JS(void, js_unseal, (const char* name), {
  Module.hiloSeal(UTF8ToString(name), null);
});
// clang-format on

std::string take(char* text) {
  if (!text) return {};
  std::string s(text);
  std::free(text);
  return s;
}

}  // namespace

std::string pageOrigin() {
  return take(js_origin());
}

void openWindow(std::string_view url) {
  js_open(std::string(url).c_str());
}

std::pair<int, int> viewportPixels() {
  return {js_viewport_width(), js_viewport_height()};
}

void showKeyboard(bool shown) {
  js_keyboard(shown ? 1 : 0);
}

void backHandled(bool running) {
  js_back_handled(running ? 1 : 0);
}

platform::Reachability reachability() {
  return js_online() ? platform::Reachability::Local : platform::Reachability::None;
}

void saveFiles() {
  js_save();
}

// Null is tested before take(), which turns it into an empty text and would make a missing secret
// look like a stored empty one.
std::optional<std::string> secret(std::string_view name) {
  char* s = js_secret(std::string(name).c_str());
  if (!s) return std::nullopt;
  return take(s);
}

void sealSecret(std::string_view name, std::string_view secret) {
  js_seal(std::string(name).c_str(), std::string(secret).c_str());
}

void removeSecret(std::string_view name) {
  js_unseal(std::string(name).c_str());
}

}  // namespace hilo::web
