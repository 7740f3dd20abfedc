// The page around the browser client: its origin, links, the network's state, the sealed
// credentials and the saving of the store to IndexedDB (web/page.js does the browser's side).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Reachability.h"

namespace hilo::web {

// "https://host:port" of the page; the game's backend is served from there.
std::string pageOrigin();
// A new tab or window; never this page, which would end the game.
void openWindow(std::string_view url);
// navigator.onLine, and whether the latest fetch got an answer at all.
platform::Reachability reachability();
void noteFetch(bool answered);
// Writes the store's folder to IndexedDB now (it is also written every second and on page hide).
void saveFiles();
// A secret from the page's unsealed copy, read at start before main().
std::optional<std::string> secret(std::string_view name);
// Seals the secret with the page's non-extractable key and keeps it in IndexedDB.
void sealSecret(std::string_view name, std::string_view secret);
void removeSecret(std::string_view name);

}  // namespace hilo::web
