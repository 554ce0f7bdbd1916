/*
 * Finds the interface element under a pointer and delivers presses and releases to its handlers.
 * Registration at program start supplies a factory for the system and a router that forwards
 * pointer events to the current instance. Route brings the layout up to date, raycasts through the
 * canvases, then walks up from the hit object to a handler. A press whose handler also takes
 * releases is kept in a list by pointer id, and the matching release takes it out again.
 */
#include "engine/ui/UISystem.h"

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Engine {

UISystem* UISystem::current_ = nullptr;

namespace {
[[maybe_unused]] const bool kRegistered =
    RegisterSystemFactory([](Runtime& runtime) -> std::unique_ptr<System> {
        return std::make_unique<UISystem>(runtime);
    });

[[maybe_unused]] const bool kRouted =
    RegisterPointerRouter([](Runtime&, const PointerEvent& event) {
        if (UISystem* ui = UISystem::Current()) {
            ui->Route(event);
        }
    });

// One graphic that is enabled, a raycast target and under the point is enough; a graphic without a
// rectangle can't be hit.
bool TakesPress(const SceneObject& object, glm::vec2 point) {
    for (const auto& c : object.Components()) {
        const auto* graphic = dynamic_cast<const Graphic*>(c.get());
        if (graphic == nullptr || !graphic->Enabled() || !graphic->RaycastTarget() ||
            graphic->IsBeingDestroyed()) {
            continue;
        }
        if (const RectTransform* rect = graphic->Rect();
            rect != nullptr && rect->ContainsScreenPoint(point)) {
            return true;
        }
    }
    return false;
}

// Later in drawing order is on top: children after their parent, later siblings after
// earlier ones. The last hit of the walk wins.
void TopmostBelow(SceneObject& object, glm::vec2 point, SceneObject*& best) {
    // Returning here skips the whole subtree, so nothing below an inactive or dying object can be
    // hit.
    if (!object.ActiveInHierarchy() || object.IsBeingDestroyed()) {
        return;
    }
    if (TakesPress(object, point)) {
        best = &object;
    }
    for (Transform* child : object.GetTransform().Children()) {
        TopmostBelow(child->GetSceneObject(), point, best);
    }
}

// Goes from the object to its ancestors, so a press on a child graphic can reach a handler on its
// parent. The result is a Component, which can be held in a Ref and cast across to another handler
// interface. A null object gives null.
template <class Handler> Component* HandlerAtOrAbove(SceneObject* object) {
    for (SceneObject* o = object; o != nullptr; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (dynamic_cast<Handler*>(c.get()) != nullptr && c->IsActiveAndEnabled() &&
                !c->IsBeingDestroyed()) {
                return c.get();
            }
        }
    }
    return nullptr;
}
} // namespace

UISystem::UISystem(Runtime& runtime) : runtime_(runtime), laidOutFor_(runtime.ScreenSize()) {
    presses_.reserve(10);
    current_ = this;
}

UISystem::~UISystem() {
    // If a newer system has already taken over as current, destroying an older one must leave that
    // pointer alone.
    if (current_ == this) {
        current_ = nullptr;
    }
}

UISystem* UISystem::Current() {
    return current_;
}

void UISystem::AddCanvas(Canvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) {
        canvases_.push_back(&canvas);
    }
}

void UISystem::RemoveCanvas(Canvas& canvas) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &canvas), canvases_.end());
}

SceneObject* UISystem::Raycast(glm::vec2 screenPoint) const {
    SceneObject* best = nullptr;
    int bestOrder = 0;
    for (Canvas* canvas : canvases_) {
        if (!canvas->IsActiveAndEnabled() || canvas->IsBeingDestroyed()) {
            continue;
        }
        SceneObject* hit = nullptr;
        // Sort order is compared between canvases only after each has found its own topmost hit.
        // The first hit is taken whatever its order, so a canvas with order -5 can still win over
        // no hit at all.
        TopmostBelow(canvas->GetSceneObject(), screenPoint, hit);
        // Canvases are in creation order, so a later one of equal order wins.
        if (hit != nullptr && (best == nullptr || canvas->SortOrder() >= bestOrder)) {
            best = hit;
            bestOrder = canvas->SortOrder();
        }
    }
    return best;
}

void UISystem::Route(const PointerEvent& event) {
    // The input step may route before this system's own poll: a press in the frame of a
    // resize must meet the layout of the screen it was made on.
    LayOutForScreen();
    PointerEventData data;
    data.position = event.position;
    data.pointerId = event.pointerId;
    data.hit = Raycast(event.position);
    if (event.kind == PointerEvent::Kind::Down) {
        Component* handler = HandlerAtOrAbove<PointerDownHandler>(data.hit);
        if (handler == nullptr) {
            return;
        }
        // The press is stored before OnPointerDown runs. A handler without pointer-up leaves no
        // entry, and its release is then dropped below.
        if (dynamic_cast<PointerUpHandler*>(handler) != nullptr) {
            presses_.push_back({event.pointerId, Ref<Component>(handler)});
        }
        dynamic_cast<PointerDownHandler*>(handler)->OnPointerDown(data);
        return;
    }
    auto it = std::find_if(presses_.begin(), presses_.end(),
                           [&](const Press& p) { return p.pointerId == event.pointerId; });
    if (it == presses_.end()) {
        return;
    }
    Component* handler = it->handler.Get();
    // The handler is copied out before its entry is erased, and the entry is gone before
    // OnPointerUp runs, so code called from there can change the list without upsetting this
    // iterator.
    presses_.erase(it);
    if (handler != nullptr && handler->IsActiveAndEnabled() && !handler->IsBeingDestroyed()) {
        // Only components that passed this cast on the way down are stored, so it can't give null
        // here.
        dynamic_cast<PointerUpHandler*>(handler)->OnPointerUp(data);
    }
}

void UISystem::PollInput() {
    LayOutForScreen();
}

void UISystem::LayOutForScreen() {
    if (runtime_.ScreenSize() == laidOutFor_) {
        return;
    }
    laidOutFor_ = runtime_.ScreenSize();
    for (Canvas* canvas : canvases_) {
        if (auto* rect = canvas->GetComponent<RectTransform>()) {
            rect->Layout();
        }
    }
}

} // namespace Engine
