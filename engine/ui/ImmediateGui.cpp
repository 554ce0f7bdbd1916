/*
 * Forwards drawing calls to one installed back end, and drops them while there is none.
 */
#include "engine/ui/ImmediateGui.h"

#include "engine/runtime/Runtime.h"

namespace Engine::Gui {

namespace {
Backend* g_backend = nullptr;
CallbackList<> g_overlayToggled;

// A static reset forgets both the back end and the overlay listeners, so they must be installed
// again afterwards.
[[maybe_unused]] const bool kReset = RegisterStaticReset([] {
    g_backend = nullptr;
    g_overlayToggled.Clear();
});
} // namespace

// Passing null turns drawing off again.
void SetBackend(Backend* backend) {
    g_backend = backend;
}

void BeginVertical(std::string_view style, float minWidth) {
    if (g_backend != nullptr) {
        g_backend->BeginVertical(style, minWidth);
    }
}

void Label(std::string_view text) {
    if (g_backend != nullptr) {
        g_backend->Label(text);
    }
}

void EndVertical() {
    if (g_backend != nullptr) {
        g_backend->EndVertical();
    }
}

CallbackList<>& OverlayToggled() {
    return g_overlayToggled;
}

} // namespace Engine::Gui
