// The scenario lines about the simulated backend and HTTP: `backend ...`, `http ...` and the
// expectations `backend`, `calls`, `last`, `posted` and `no posted`. Each gives an empty result
// when the line passed, else the failure message.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace hilo::sim {

class SimApp;

struct Words {
  const std::vector<std::string>& text;
  const std::vector<bool>& quoted;
  std::size_t size() const { return text.size(); }
  const std::string& operator[](std::size_t i) const { return text[i]; }
  bool bare(std::size_t i) const { return !quoted[i]; }
};

using LineResult = std::optional<std::string>;

LineResult backendCommand(SimApp& app, const Words& w);
LineResult httpCommand(SimApp& app, const Words& w);

LineResult expectBackend(SimApp& app, const Words& w);
LineResult expectCalls(SimApp& app, const Words& w);
LineResult expectLast(SimApp& app, const Words& w);
// `cursor` counts the posts already matched; a match moves it past the post.
LineResult expectPosted(SimApp& app, const Words& w, std::size_t& cursor);
LineResult expectNoPosted(SimApp& app, std::size_t cursor);

}  // namespace hilo::sim
