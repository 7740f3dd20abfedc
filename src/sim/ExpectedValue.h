// How an expectation compares the value it found with the one a scenario wrote: `@player` and
// `@player:EMAIL` stand for player ids, `A..B` is a range of whole numbers, numbers compare by
// value, `present` (when allowed) passes for any non-empty text. Quoted values compare as
// written.
#pragma once

#include <optional>
#include <string>

namespace hilo::sim {

class SimApp;

// Empty when the value matches, else the failure message, starting with `what`.
std::optional<std::string> compareValue(SimApp& app, const std::string& what,
                                        const std::string& found, std::string expected, bool quoted,
                                        bool allowPresent);

// Replaces every `@player` (the device account) and `@player:EMAIL` (to the word's end) in a
// bare word by the player id; the failure message when there is no such account.
std::optional<std::string> resolvePlayers(SimApp& app, std::string& word);

std::string quote(const std::string& s);

}  // namespace hilo::sim
