#pragma once

#include "engine/core/Routine.h"

#include <string_view>

namespace Engine {

class Component;
class SceneObject;

// What scene objects and components tell the runtime they live in: a component attached,
// an object activated or deactivated, a component enabled or disabled, and the routines
// and delayed calls they start. The runtime (engine/runtime) implements it and is the one
// current host while it lives; core knows only this, so it includes nothing above itself.
class ObjectHost {
public:
    // None while no runtime lives (objects built and thrown away, tools).
    static ObjectHost* Current() { return current_; }

    virtual void ComponentAttached(Component& component) = 0;
    virtual void ObjectActivated(SceneObject& object) = 0;
    virtual void ObjectDeactivated(SceneObject& object) = 0;
    virtual void ComponentEnabled(Component& component) = 0;
    virtual void ComponentDisabled(Component& component) = 0;
    virtual RoutineHandle StartRoutine(Component& owner, Routine routine) = 0;
    virtual void StopRoutine(RoutineHandle handle) = 0;
    virtual void InvokeLater(Component& owner, std::string_view operation, float seconds) = 0;

protected:
    ObjectHost() = default;
    ~ObjectHost() = default;
    ObjectHost(const ObjectHost&) = delete;
    ObjectHost& operator=(const ObjectHost&) = delete;
    static void SetCurrent(ObjectHost* host) { current_ = host; }

private:
    static inline ObjectHost* current_ = nullptr;
};

} // namespace Engine
