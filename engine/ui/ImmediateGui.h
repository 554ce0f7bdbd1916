#pragma once

#include "engine/core/Callback.h"

#include <string_view>

namespace Engine::Gui {

// What components may draw in their OnGui calls: boxes of text laid out from the top left
// of the screen, one below the other. A host that draws installs a back end; without one
// (headless) the calls do nothing.
class Backend {
public:
    virtual ~Backend() = default;
    // A vertical group drawn in `style` ("box": a framed panel), at least `minWidth` pixels
    // wide, below the groups begun earlier in the same pass.
    virtual void BeginVertical(std::string_view style, float minWidth) = 0;
    virtual void Label(std::string_view text) = 0;
    virtual void EndVertical() = 0;
};

// The host's back end, or none. The host keeps it alive while it is installed.
void SetBackend(Backend* backend);
void BeginVertical(std::string_view style, float minWidth);
void Label(std::string_view text);
void EndVertical();

// Raised by a host when the developer asks to show or hide the developer overlay (F2 in
// the window).
CallbackList<>& OverlayToggled();

} // namespace Engine::Gui
