// The page around the browser client: its origin, links, the network's state, the sealed
// credentials and the saving of the store to IndexedDB (web/page.js does the browser's side).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Reachability.h"

namespace hilo::web {

// "https://host:port" of the page; the game's backend is served from there.
std::string pageOrigin();
// A new tab or window; never this page, which would end the game. The page counts as hidden
// until the player is back.
void openWindow(std::string_view url);
// The canvas's size in device pixels: the viewport's CSS size times the pixel ratio.
std::pair<int, int> viewportPixels();
// The page's keyboard input focused (a phone's on-screen keyboard comes up) or let go.
void showKeyboard(bool shown);
// After a frame: a back press seen in it is answered, the game still running (a guard entry
// goes back into the history for the next press) or not (the page leaves).
void backHandled(bool running);
// navigator.onLine: the device's network, as a phone's reachability. A server that does not
// answer is the connection watch's to find (its probe), as on the desktop; it does not cut
// the player off mid-round.
platform::Reachability reachability();
// Writes the store's folder to IndexedDB now (it is also written every second and on page hide).
void saveFiles();
// A secret from the page's unsealed copy, read at start before main().
std::optional<std::string> secret(std::string_view name);
// Seals the secret with the page's non-extractable key and keeps it in IndexedDB.
void sealSecret(std::string_view name, std::string_view secret);
void removeSecret(std::string_view name);

}  // namespace hilo::web
