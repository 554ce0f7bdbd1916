#pragma once

#include "engine/host/Platform.h"
#include "engine/host/WindowScript.h"

#include <SDL.h>
#include <glm/glm.hpp>
#include <optional>

namespace Engine {

// A window script's step as the window system would deliver it: pushed into SDL's event
// queue (or asked of the window), so the same code paths run as when a player does it.
// Without a window manager nothing answers a minimise or restore; the event it would send
// is pushed too.
void PushScriptStep(SDL_Window* window, const WindowScript::Step& step);

// An SDL event in the frame driver's terms; none for what the game does not hear of (key
// repeats, other keys and buttons, a touch screen's copy of a finger as a mouse).
// `touch`: the window has a touch screen, so fingers count and the mouse is one more
// finger. `windowPoints`: the window's size, since SDL gives fingers in fractions of it.
std::optional<HostEvent> TranslateSdlEvent(const SDL_Event& event, bool touch,
                                           glm::ivec2 windowPoints);

} // namespace Engine
