#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace Engine {

// A slot in the process-wide object table. Generation 0 never names an object, so a
// default handle is "none". Slots are recycled with a new generation, so a handle to a
// destroyed object can never come to name a later one.
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
};

class Object;

namespace detail {
struct ObjectSlot {
    Object* object = nullptr;
    std::uint32_t generation = 1; // never 0, so no slot matches a default handle
};
// Where the object table's slots are, kept up to date by the table (Object.cpp). Resolving
// is read inline: a callback raise checks every subscriber's liveness with it.
struct ObjectSlots {
    const ObjectSlot* data = nullptr;
    std::uint32_t size = 0;
};
// Slot 0 never holds an object and keeps generation 1: there is one before the table exists.
inline constexpr ObjectSlot kNoObjectSlot{};
inline constinit ObjectSlots objectSlots{&kNoObjectSlot, 1};
// A handle that is always live and names nothing (for callbacks whose subscriber is not an
// engine object).
inline constexpr Handle kAlwaysLive{0, 1};

inline Object* Resolve(Handle handle) {
    if (handle.index >= objectSlots.size) {
        return nullptr;
    }
    const ObjectSlot& slot = objectSlots.data[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}
// For handles that an object gave out (or kAlwaysLive): whether it still exists.
inline bool IsLive(Handle handle) {
    return objectSlots.data[handle.index].generation == handle.generation;
}
} // namespace detail

// Base of every engine object (scene object, transform, component): a name and an identity.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Scene objects and materials have names; components and transforms have none of
    // their own (""), which keeps the components a frame loop walks small.
    virtual const std::string& Name() const;
    Handle GetHandle() const { return handle_; }
    // A number unique within the process, never reused.
    std::uint64_t InstanceId() const { return instanceId_; }

private:
    Handle handle_;
    std::uint64_t instanceId_;
};

// The only way one object refers to another across frames: reads as none once the object
// is destroyed. Two refs are equal when they name the same live object or when neither
// names a live object.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : handle_(object ? object->GetHandle() : Handle{}) {}
    Ref(T& object) : handle_(object.GetHandle()) {}
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : handle_(other.GetHandle()) {}

    T* Get() const { return static_cast<T*>(detail::Resolve(handle_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNone() const { return Get() == nullptr; }
    Handle GetHandle() const { return handle_; }
    void Reset() { handle_ = {}; }

    template <class U> bool operator==(const Ref<U>& other) const {
        return static_cast<const Object*>(Get()) == static_cast<const Object*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    // The referenced object viewed as U, or none when it is not a U.
    template <class U> Ref<U> As() const { return Ref<U>(dynamic_cast<U*>(Get())); }

private:
    Handle handle_;
};

} // namespace Engine
