// The scenario lines about the simulated ad network: `ad ...` and `expect ads OP [PLACEMENT] N`.
#pragma once

#include "sim/BackendVerbs.h"

namespace hilo::sim {

LineResult adCommand(SimApp& app, const Words& w);
LineResult expectAds(SimApp& app, const Words& w);

}  // namespace hilo::sim
