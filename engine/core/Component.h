#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SlabPool.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>

namespace Engine {

class SceneObject;
class Transform;
class Collider;
struct ContactReport;

enum CallBits : std::uint32_t {
    kCallPhysicsStep = 1u << 0,
    kCallFrame = 1u << 1,
    kCallAfterFrame = 1u << 2,
    kCallGui = 1u << 3,
    kCallFirstFrame = 1u << 4,
};

// A piece of behaviour on a scene object. Every lifecycle call is optional; the engine
// only puts a component on a loop when its type overrides that loop's call, so components
// without per-frame work cost nothing per frame. Overrides must be public.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    // Components of one size are kept side by side (SlabPool), so that a loop over the
    // components made one after another reads consecutive memory. The sized delete is the
    // dynamic type's size, which finds the slot's pool. An over-aligned component type would
    // need a pool of its own: it does not compile.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t) = delete;
    static void operator delete(void* p, std::size_t size, std::align_val_t) noexcept = delete;
    // What the component pool holds (for tests and benchmarks).
    static SlabPool::Usage PoolUsage();

    SceneObject& GetSceneObject() const { return *owner_; }
    Transform& GetTransform() const;
    template <class T> T* GetComponent() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // The name this component's type has in scene files ("" if the type is unregistered).
    std::string_view TypeName() const;

    // Starts a routine at once (it runs until its first wait).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    // Calls the registered operation `operation` of this component after `seconds` of game
    // time, even if the object has been made inactive in the meantime. An unknown name is
    // logged as an error.
    void InvokeLater(std::string_view operation, float seconds);

    // Lifecycle calls.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnFrame() {}
    virtual void OnAfterFrame() {}
    virtual void OnContactBegin(const ContactReport&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnGui() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnQuit() {}

    template <class T> static constexpr std::uint32_t CallMaskOf() {
        std::uint32_t mask = 0;
        if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>)
            mask |= kCallPhysicsStep;
        if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>)
            mask |= kCallFrame;
        if constexpr (!std::is_same_v<decltype(&T::OnAfterFrame), void (Component::*)()>)
            mask |= kCallAfterFrame;
        if constexpr (!std::is_same_v<decltype(&T::OnGui), void (Component::*)()>)
            mask |= kCallGui;
        if constexpr (!std::is_same_v<decltype(&T::OnFirstFrame), void (Component::*)()>)
            mask |= kCallFirstFrame;
        return mask;
    }

    std::uint32_t CallMask() const { return calls_; }
    bool HasHadFirstFrame() const { return firstFrameDone_; }
    bool IsBeingDestroyed() const { return destroying_; }

private:
    friend class SceneObject;
    friend class Runtime;
    friend class ComponentLoop;

    SceneObject* owner_ = nullptr;
    std::uint32_t calls_ = 0;
    std::uint32_t loopSlots_[4] = {}; // where it stands in each runtime loop it is listed on
    std::uint32_t routines_ = 0;      // routine records that name it as their owner
    std::uint64_t order_ = 0;
    bool enabled_ = true;
    bool created_ = false;        // OnCreate has run
    bool enableCalled_ = false;   // OnEnable ran without a matching OnDisable
    bool firstFrameDone_ = false; // OnFirstFrame has run (or was due)
    bool inFirstFrameQueue_ = false;
    bool destroying_ = false;
    bool onLoops_ = false; // the runtime has taken it (it lists it when it is due)
    bool listed_ = false;  // on the loops its type has calls for
};

} // namespace Engine

// Components are always used together with their objects.
#include "engine/core/SceneObject.h"
