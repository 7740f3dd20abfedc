// The page's press test (the browser's counterpart of the window's every-button test): with
// ?probe=1, the page's script opens each scene and page in turn, the game held still, every
// button's handlers swapped for a counter; the script taps each where it is drawn and reads
// the count. Without the query nothing here runs.
#pragma once

namespace hilo::engine {
class Engine;
}
namespace hilo::app {
class App;
}

namespace hilo::web {

void setProbeTarget(engine::Engine& engine, app::App& app);
// While a probe runs, frames take input and draw but the game does not move.
bool probing();

}  // namespace hilo::web
