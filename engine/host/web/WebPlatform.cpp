#include "engine/host/web/WebPlatform.h"

#include "engine/host/FrameDriver.h"
#include "engine/host/PlayerSettings.h"
#include "engine/store/Persist.h"

#include <algorithm>
#include <cmath>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <imgui.h>

namespace Engine {

namespace {

// The page's touch capability, decided once: a touch screen plays with a finger.
// clang-format off
EM_JS(int, RunnerHasTouch, (), {
    return (navigator.maxTouchPoints > 0 || "ontouchstart" in window) ? 1 : 0;
});

// The page element (the canvas's frame, inside the safe area) fills the screen or leaves it.
// Browsers allow fullscreen only while a gesture is in force: the tap on the settings page
// still is when the frame after it asks. Should the browser refuse all the same (a saved
// setting at start, before any gesture), the setting stays on, as the player left it: each
// tap or key after that asks again until one is allowed or the setting is off. A request
// that the browser grants only after the setting was turned off again is undone.
EM_JS(void, RunnerSetFullscreen, (int on), {
    Module["runnerFullscreen"] = on != 0;
    const page = document.getElementById("page");
    if (!on) {
        if (document.fullscreenElement && document.exitFullscreen) {
            document.exitFullscreen().catch(function() {});
        }
        return;
    }
    if (!page || !page.requestFullscreen || document.fullscreenElement) {
        return;
    }
    const kinds = ["pointerup", "keydown"];
    const ask = function(warn) {
        page.requestFullscreen().then(function() {
            if (!Module["runnerFullscreen"] && document.fullscreenElement) {
                document.exitFullscreen().catch(function() {});
            }
        }, function(e) {
            if (warn) {
                console.warn("The browser refused fullscreen: " + e);
            }
            kinds.forEach(function(k) { window.addEventListener(k, again, true); });
        });
    };
    const again = function() {
        kinds.forEach(function(k) { window.removeEventListener(k, again, true); });
        if (Module["runnerFullscreen"] && !document.fullscreenElement) {
            ask(true);
        }
    };
    ask(false);
});
// Whether the page element can be made fullscreen: not where the browser has no element
// fullscreen (the iPhone's) or forbids it (a frame without the permission).
EM_JS(int, RunnerCanFullscreen, (), {
    const page = document.getElementById("page");
    return document.fullscreenEnabled && page && page.requestFullscreen ? 1 : 0;
});
// clang-format on

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* platform = static_cast<WebPlatform*>(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) {
            continue;
        }
        const glm::vec2 at(static_cast<float>(t.targetX), static_cast<float>(t.targetY));
        const HostEvent::Kind kind =
            type == EMSCRIPTEN_EVENT_TOUCHSTART  ? HostEvent::Kind::PointerDown
            : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? HostEvent::Kind::PointerMove
                                                 : HostEvent::Kind::PointerUp;
        platform->Pointer(kind, at, static_cast<int>(t.identifier));
    }
    // Handled: no scrolling, zooming, selection or mouse events made up from the touch.
    return EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* platform = static_cast<WebPlatform*>(user);
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) {
        return EM_FALSE;
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && (e->buttons & 1) == 0) {
        return EM_FALSE;
    }
    const glm::vec2 at(static_cast<float>(e->targetX), static_cast<float>(e->targetY));
    const HostEvent::Kind kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN   ? HostEvent::Kind::PointerDown
                                 : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? HostEvent::Kind::PointerMove
                                                                      : HostEvent::Kind::PointerUp;
    // The mouse is a finger of its own number, which no touch has.
    platform->Pointer(kind, at, -2);
    return EM_TRUE;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* user) {
    auto* platform = static_cast<WebPlatform*>(user);
    if (e->repeat) {
        return EM_FALSE;
    }
    const std::string_view key(e->key);
    if (key == "Escape") {
        platform->Push({HostEvent::Kind::Escape});
    } else if (key == "F1") {
        platform->Push({HostEvent::Kind::DebugShapes});
    } else if (key == "F2") {
        platform->Push({HostEvent::Kind::FrameRateBox});
    } else {
        return EM_FALSE;
    }
    return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto* platform = static_cast<WebPlatform*>(user);
    platform->Push({e->hidden ? HostEvent::Kind::Hidden : HostEvent::Kind::Shown});
    if (e->hidden) {
        // A hidden tab may be killed without another word: what was written is kept now.
        PersistWrites();
    }
    return EM_FALSE;
}

EM_BOOL OnFullscreen(int, const EmscriptenFullscreenChangeEvent* e, void* user) {
    auto* platform = static_cast<WebPlatform*>(user);
    // Leaving that the game asked for has already turned the setting off; entering is only
    // ever the game's own request.
    if (!e->isFullscreen && platform->FullscreenWanted()) {
        platform->Push({HostEvent::Kind::FullscreenLeft});
    }
    return EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* user) {
    auto* platform = static_cast<WebPlatform*>(user);
    platform->Push(
        {type == EMSCRIPTEN_EVENT_BLUR ? HostEvent::Kind::Hidden : HostEvent::Kind::Shown});
    return EM_FALSE;
}

} // namespace

WebPlatform::WebPlatform(const char* canvas, double maxPixelRatio)
    : canvas_(canvas), maxPixelRatio_(maxPixelRatio), touch_(RunnerHasTouch() != 0),
      canFullscreen_(RunnerCanFullscreen() != 0) {
    queue_.reserve(64);
    handing_.reserve(64);
    emscripten_set_touchstart_callback(canvas_, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(canvas_, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(canvas_, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(canvas_, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(canvas_, this, EM_TRUE, OnMouse);
    // A drag that leaves the canvas still ends: moves and the release are the window's.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE,
                                             OnFullscreen);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
    Resize();
}

WebPlatform::~WebPlatform() {
    emscripten_html5_remove_all_event_listeners();
}

void WebPlatform::Resize() {
    double width = 0;
    double height = 0;
    emscripten_get_element_css_size(canvas_, &width, &height);
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, maxPixelRatio_);
    points_ = glm::max(
        glm::ivec2(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))),
        glm::ivec2(1));
    const glm::ivec2 pixels = glm::max(glm::ivec2(static_cast<int>(std::lround(width * ratio)),
                                                  static_cast<int>(std::lround(height * ratio))),
                                       glm::ivec2(1));
    if (pixels != pixels_) {
        pixels_ = pixels;
        emscripten_set_canvas_element_size(canvas_, pixels_.x, pixels_.y);
    }
}

void WebPlatform::Push(const HostEvent& event) {
    queue_.push_back(event);
}

void WebPlatform::Pointer(HostEvent::Kind kind, glm::vec2 at, int finger) {
    // The overlay (the pause menu) follows whichever pointer plays.
    if (kind == HostEvent::Kind::PointerDown) {
        if (finger_ != -1) {
            return; // a second finger: the game is played with one
        }
        finger_ = finger;
    } else if (finger != finger_) {
        return;
    }
    overlayPointer_ = at;
    overlayDown_ = kind != HostEvent::Kind::PointerUp;
    overlayPressed_ = overlayPressed_ || kind == HostEvent::Kind::PointerDown;
    if (kind == HostEvent::Kind::PointerUp) {
        finger_ = -1;
    }
    queue_.push_back({kind, at, 0});
}

void WebPlatform::PollEvents(FrameDriver& driver) {
    // Handlers may queue more while the driver acts on these (none do today): they wait
    // for the next frame.
    std::swap(queue_, handing_);
    for (const HostEvent& event : handing_) {
        driver.OnEvent(event);
        if (event.kind == HostEvent::Kind::Hidden) {
            // The player's finger is lifted under the menu; the browser may never say so.
            finger_ = -1;
            overlayDown_ = false;
        }
    }
    handing_.clear();
}

void WebPlatform::Perform(const WindowScript::Step& step) {
    switch (step.action) {
    case WindowScript::Action::Key:
        Push({step.key == "escape" ? HostEvent::Kind::Escape
              : step.key == "f2"   ? HostEvent::Kind::FrameRateBox
                                   : HostEvent::Kind::Quit});
        break;
    case WindowScript::Action::Focus:
        Push({step.focused ? HostEvent::Kind::Shown : HostEvent::Kind::Hidden});
        break;
    case WindowScript::Action::Minimise:
        Push({HostEvent::Kind::Hidden});
        break;
    case WindowScript::Action::Restore:
        Push({HostEvent::Kind::Shown});
        break;
    case WindowScript::Action::MouseDown:
        Pointer(HostEvent::Kind::PointerDown, step.at, -2);
        break;
    case WindowScript::Action::MouseMove:
        Pointer(HostEvent::Kind::PointerMove, step.at, -2);
        break;
    case WindowScript::Action::MouseUp:
        Pointer(HostEvent::Kind::PointerUp, step.at, -2);
        break;
    case WindowScript::Action::Resize:
    case WindowScript::Action::Screenshot:
        break; // the page's size is the browser's; screenshots are taken from outside
    }
}

std::optional<double> WebPlatform::Seconds() const {
    return emscripten_get_now() / 1000.0;
}

void WebPlatform::ApplyDisplaySettings(const PlayerSettings& settings) {
    // Vsync is the browser's (animation frames).
    if (settings.fullscreen == fullscreen_) {
        return;
    }
    fullscreen_ = settings.fullscreen;
    RunnerSetFullscreen(fullscreen_ ? 1 : 0);
}

void WebPlatform::BeginOverlayFrame() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(points_.x), static_cast<float>(points_.y));
    io.DisplayFramebufferScale =
        ImVec2(static_cast<float>(pixels_.x) / static_cast<float>(points_.x),
               static_cast<float>(pixels_.y) / static_cast<float>(points_.y));
    const double now = emscripten_get_now() / 1000.0;
    io.DeltaTime = lastOverlayFrame_ > 0
                       ? static_cast<float>(std::max(now - lastOverlayFrame_, 1e-4))
                       : 1.0f / 60.0f;
    lastOverlayFrame_ = now;
    io.MousePos = ImVec2(overlayPointer_.x, overlayPointer_.y);
    io.MouseDown[0] = overlayDown_ || overlayPressed_;
    overlayPressed_ = false;
}

} // namespace Engine
