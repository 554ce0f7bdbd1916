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
class ComponentLoop;
struct ContactReport;

enum CallBits : std::uint32_t {
    kCallPhysicsStep = 1u << 0,
    kCallFrame = 1u << 1,
    kCallAfterFrame = 1u << 2,
    kCallGui = 1u << 3,
    kCallFirstFrame = 1u << 4,
};

// The runtime's per-frame loops, in the order a frame walks them.
enum LoopId : int { kPhysicsStepLoop, kFrameLoop, kAfterFrameLoop, kGuiLoop, kLoopCount };

// What the runtime's loops know of a component type: the calls it overrides and, for each
// loop it is on, the function that makes that call for a run of its components standing one
// after another in the loop (ComponentLoop::RunOf), with the type known, so that the calls are
// direct and a short one is inlined instead of one virtual call each.
struct ComponentCalls {
    using Run = std::size_t (*)(ComponentLoop& loop, std::size_t from);
    std::uint32_t mask = 0;
    Run runs[kLoopCount] = {};
};
inline constexpr ComponentCalls kNoComponentCalls{};

namespace detail {
// What the runtime keeps of a component beside it, read when it is listed, unlisted or given
// a routine, never by a walk: a component the walks touch holds its identity, owner and
// flags alone.
struct ComponentRecord {
    const ComponentCalls* calls = &kNoComponentCalls; // its dynamic type's
    std::uint64_t order = 0;                          // its place in creation order
    std::uint32_t loopSlots[kLoopCount] = {}; // where it stands in each loop it is listed on
    std::uint32_t routines = 0;               // routine records that name it as their owner
};
// The records are kept in chunks that never move (Component.cpp), so a reference to one
// stays valid while other components are made.
inline constexpr std::uint32_t kRecordChunkShift = 10;
inline constexpr std::uint32_t kRecordChunk = 1u << kRecordChunkShift;
inline constinit ComponentRecord* const* componentRecords = nullptr;
inline ComponentRecord& RecordAt(std::uint32_t index) {
    return componentRecords[index >> kRecordChunkShift][index & (kRecordChunk - 1)];
}
} // namespace detail

// A piece of behaviour on a scene object. Every lifecycle call is optional; the engine
// only puts a component on a loop when its type overrides that loop's call, so components
// without per-frame work cost nothing per frame. Overrides must be public.
class Component : public Object {
public:
    Component();
    ~Component() override;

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

    std::uint32_t CallMask() const { return Side().calls->mask; }
    bool HasHadFirstFrame() const { return firstFrameDone_; }
    bool IsBeingDestroyed() const { return destroying_; }

private:
    friend class SceneObject;
    friend class Runtime;
    friend class ComponentLoop;

    detail::ComponentRecord& Side() const { return detail::RecordAt(record_); }

    SceneObject* owner_ = nullptr;
    std::uint32_t record_; // its record beside it
    // One bit each: with the record's index they fill what the owner leaves of 16 bytes.
    bool enabled_ : 1 = true;
    bool created_ : 1 = false;        // OnCreate has run
    bool enableCalled_ : 1 = false;   // OnEnable ran without a matching OnDisable
    bool firstFrameDone_ : 1 = false; // OnFirstFrame has run (or was due)
    bool inFirstFrameQueue_ : 1 = false;
    bool destroying_ : 1 = false;
    bool onLoops_ : 1 = false; // the runtime has taken it (it lists it when it is due)
    bool listed_ : 1 = false;  // on the loops its type has calls for
};

namespace detail {
// ComponentLoop::CallsOf<T>, named through a parameter so that a template can use it where
// the loop's definition is still to come (the loop's header includes this one).
template <class T, class Loop = ComponentLoop> constexpr ComponentCalls CallsOf() {
    return Loop::template CallsOf<T>();
}
} // namespace detail

} // namespace Engine

// Components are always used together with their objects.
#include "engine/core/SceneObject.h"
