#include "engine/runtime/Runtime.h"

namespace Engine {

void Runtime::ComponentAttached(Component& c) {
    if (c.owner_->destroying_) {
        // Added from a disable or destroy call of its object: it goes with the object, and
        // no loop may keep a pointer to it.
        c.destroying_ = true;
        return;
    }
    c.Side().order = nextOrder_++;
    AddToLoops(c);
    if (c.owner_->ActiveInHierarchy()) {
        CreateAndEnable(c);
    }
}

void Runtime::CreateAndEnable(Component& c) {
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
    }
    if (c.enabled_ && !c.enableCalled_ && !c.destroying_ && c.owner_->ActiveInHierarchy()) {
        c.enableCalled_ = true;
        c.OnEnable();
    }
    if (c.enabled_ && !c.firstFrameDone_ && !c.inFirstFrameQueue_) {
        c.inFirstFrameQueue_ = true;
        firstFrameQueue_.push_back(&c);
    }
    Relist(c);
}

void Runtime::StartBuiltObjects(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        o->building_ = false;
    }
    // Loops first, in creation order, then the creation calls in the same order.
    std::vector<Component*> comps;
    for (SceneObject* o : objects) {
        for (const auto& c : o->Components()) {
            comps.push_back(c.get());
        }
    }
    for (Component* c : comps) {
        c->Side().order = nextOrder_++;
        AddToLoops(*c);
    }
    for (Component* c : comps) {
        if (!c->destroying_ && c->owner_->ActiveInHierarchy()) {
            CreateAndEnable(*c);
        }
    }
}

// Both walks share lists kept between frames, so that activating or deactivating an object
// allocates nothing once they have grown. A call made from a component's enable or disable
// works on the lists' ends above its caller's entries and leaves them as it found them.
void Runtime::ObjectActivated(SceneObject& object) {
    const size_t walkBase = walk_.size();
    const size_t first = activating_.size();
    walk_.push_back(&object);
    while (walk_.size() > walkBase) {
        SceneObject* o = walk_.back();
        walk_.pop_back();
        if (!o->ActiveInHierarchy()) {
            continue;
        }
        for (const auto& c : o->Components()) {
            activating_.push_back(c.get());
        }
        const auto& children = o->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            walk_.push_back(&(*it)->GetSceneObject());
        }
    }
    const size_t end = activating_.size();
    for (size_t i = first; i < end; ++i) {
        Component* c = activating_[i];
        if (c->owner_->ActiveInHierarchy() && !c->destroying_) {
            CreateAndEnable(*c);
        } else {
            Relist(*c);
        }
    }
    activating_.resize(first);
}

void Runtime::ObjectDeactivated(SceneObject& object) {
    const size_t walkBase = walk_.size();
    walk_.push_back(&object);
    while (walk_.size() > walkBase) {
        SceneObject* o = walk_.back();
        walk_.pop_back();
        // By index: a disable call may add components to the object.
        for (size_t i = 0; i < o->Components().size(); ++i) {
            Component* c = o->Components()[i].get();
            Relist(*c);
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            StopRoutinesOf(*c);
        }
        for (Transform* child : o->GetTransform().Children()) {
            walk_.push_back(&child->GetSceneObject());
        }
    }
}

void Runtime::ComponentEnabled(Component& c) {
    if (c.owner_->ActiveInHierarchy()) {
        CreateAndEnable(c);
    }
}

void Runtime::ComponentDisabled(Component& c) {
    Relist(c);
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        c.OnDisable();
    }
}

void Runtime::RunFirstFrames() {
    // Until none is left: what a first-frame call switches on is served in the same pass.
    while (!firstFrameQueue_.empty()) {
        const size_t n = firstFrameQueue_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = firstFrameQueue_[i];
            if (c == nullptr) {
                continue;
            }
            c->inFirstFrameQueue_ = false;
            if (c->destroying_ || c->firstFrameDone_ || !c->IsActiveAndEnabled()) {
                continue; // queued again when it becomes active and enabled
            }
            c->firstFrameDone_ = true;
            Relist(*c);
            if (c->CallMask() & kCallFirstFrame) {
                c->OnFirstFrame();
            }
        }
        firstFrameQueue_.erase(firstFrameQueue_.begin(),
                               firstFrameQueue_.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

// ---- routines and delayed calls ----

} // namespace Engine
