#pragma once

#include "engine/core/Callback.h"

namespace Engine {

// Whether the program has the player's attention. The window host reports a window that
// loses focus or is minimised (false) and one that has it back (true); headless the
// program always has it. Plugins that must hear the app go to the background (an SDK's
// hide callback) subscribe to `Changed`.
class AppFocus {
public:
    static inline CallbackList<bool> Changed;

    static bool Focused() { return focused_; }
    // For the host: raises `Changed` when the state really changes.
    static void Set(bool focused);

    static void ResetStatics();

private:
    static inline bool focused_ = true;
};

} // namespace Engine
