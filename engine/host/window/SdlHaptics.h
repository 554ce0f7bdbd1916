#pragma once

#include "engine/plugins/Haptics.h"

#include <memory>

namespace Engine {

// The first haptic device SDL finds that can rumble, or none (then pulses are only
// counted and logged).
std::unique_ptr<HapticDevice> OpenSdlHaptics();

} // namespace Engine
