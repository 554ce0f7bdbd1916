#pragma once

// The headless host: no window, no sound, no drawing, no events of its own; frames of
// exactly 1 / target frame rate (or the lengths a recorded run gives), so runs repeat
// exactly. What tests, benchmarks, tools and `runner play --headless` run on. Depends on
// the engine only.

#include "engine/host/FrameDriver.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentError.h"

#include <optional>

namespace Engine {

// A headless run's options: `frames` (0 until the game quits), `saveScene`, a recorded
// run's `frameSeconds` and menu restarts, the `stopSignal` that ends it early. A headless
// run draws nothing, so a screenshot asked for fails the run.
using HeadlessOptions = HostOptions;

// Runs the bootstrap scene for the given number of frames with frames of exactly
// 1 / target frame rate (or the lengths given), then the quit calls. Returns the process exit code.
int RunHeadless(Runtime& runtime, const HeadlessOptions& options);

} // namespace Engine
