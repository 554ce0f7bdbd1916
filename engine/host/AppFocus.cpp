#include "engine/host/AppFocus.h"

#include "engine/runtime/Runtime.h"

namespace Engine {

namespace {
[[maybe_unused]] const bool kReset = RegisterStaticReset(&AppFocus::ResetStatics);
} // namespace

void AppFocus::Set(bool focused) {
    // A minimise usually comes with a focus loss: the second report changes nothing.
    if (focused == focused_) {
        return;
    }
    focused_ = focused;
    Changed.Raise(focused);
}

void AppFocus::ResetStatics() {
    Changed = {};
    focused_ = true;
}

} // namespace Engine
