// The scenario lines about the simulated backend and HTTP: `backend ...`, `http ...` and the
// expectations `backend`, `calls`, `last`, `posted` and `no posted` (their table is
// backendVerbs()). Each gives an empty result when the line passed, else the failure message.
#pragma once

#include <cstddef>

#include "sim/Verbs.h"

namespace hilo::sim {

// Runs one `backend ...`, `http ...` or backend expectation line.
LineResult backendCommand(SimApp& app, const Words& w);

// `cursor` counts the posts already matched; a match moves it past the post.
LineResult expectPosted(SimApp& app, const Words& w, std::size_t& cursor);
LineResult expectNoPosted(SimApp& app, std::size_t cursor);

}  // namespace hilo::sim
