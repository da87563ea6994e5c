// What the browser tests read of a game running in a page.
#pragma once

namespace sky {
class World;
}

namespace sky::app {

// The world the page runs; nullptr when none.
void SetProbedWorld(World* world);

}  // namespace sky::app

// One JSON object, valid until the next call: the frames run, the active
// scene, the visible round controls (centre 0..1 from the top left and
// whether a press would take) and the character's state. The page's
// script calls it (the browser build exports it).
extern "C" const char* skyhoop_probe();
