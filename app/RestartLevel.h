#pragma once

#include "engine/runtime/Runtime.h"

namespace Runner {

// The pause menu restarts through the level hub, as the restart button does; a replay of
// a menu restart comes here too. Without a hub the active scene is loaded again.
void RestartLevel(Engine::Runtime& runtime);

} // namespace Runner
