#pragma once

#include "engine/core/Component.h"
#include "engine/core/ComponentLoop.h"
#include "engine/core/Object.h"
#include "engine/core/SlabPool.h"
#include "engine/core/Transform.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Engine {

class Component;
class Scene;

// The pool scene objects and their component lists come from.
SlabPool& SceneObjectPool();

class SceneObject final : public Object {
public:
    using ComponentList = std::vector<std::unique_ptr<Component>,
                                      SlabAllocator<std::unique_ptr<Component>, &SceneObjectPool>>;

    SceneObject(std::string name, Scene& scene);
    ~SceneObject() override;

    // A level's objects are kept side by side as its components are (SlabPool): made one
    // after another, they are neighbours, and freeing a whole level frees slabs rather
    // than one heap block per object.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t) = delete;
    static void operator delete(void* p, std::size_t size, std::align_val_t) noexcept = delete;
    // What the scene object pool holds (for tests and benchmarks).
    static SlabPool::Usage PoolUsage();

    const std::string& Name() const override { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    Scene& GetScene() const { return *scene_; }

    // Adds a component. Outside scene building, its creation calls run at once when the
    // object is active in the hierarchy.
    template <class T> T* AddComponent();
    // How many components have been attached to any object so far. Components only ever go
    // to the end of an object's list, so a lookup that found one stays right until that one
    // goes, and one that found none stays right while this count stands.
    static std::uint64_t AttachCount() { return attachCount_; }

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    const ComponentList& Components() const { return components_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool IsBeingDestroyed() const { return destroying_; }
    // Scene building holds back creation calls until the whole scene exists.
    bool IsBuilding() const { return building_; }

    SceneObject* Parent() const;

    // For the scene builder: hold back creation calls until the runtime starts the tree,
    // and set the active flag without lifecycle calls while building.
    void BeginBuilding() { building_ = true; }
    void SetActiveWhileBuilding(bool active);

private:
    friend class Runtime;
    friend class Scene;

    // AddComponent's own: `calls` must be those of the component's dynamic type
    // (ComponentLoop::CallsOf), as the loops call it as that type, and the component must be
    // new, as it belongs to this object from here on.
    Component* AttachComponent(std::unique_ptr<Component> component, const ComponentCalls& calls);

    void RefreshActiveInHierarchy(bool parentActive);
    // After a reparent: the object is active in the hierarchy only under an active parent.
    void ParentChanged();
    // Recomputes active-in-hierarchy below this object and makes the calls that a change
    // of it brings.
    void ApplyActiveState();
    friend class Transform;

    std::string name_;
    Transform transform_;
    Scene* scene_;
    std::size_t sceneSlot_ = 0; // where it stands in its scene's list
    ComponentList components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool building_ = false;

    inline static std::uint64_t attachCount_ = 0;
};

template <class T> T* SceneObject::AddComponent() {
    auto component = std::make_unique<T>();
    T* raw = component.get();
    // One table for each type, made by the compiler.
    static constexpr ComponentCalls calls = detail::CallsOf<T>();
    AttachComponent(std::move(component), calls);
    return raw;
}

template <class T> T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->IsBeingDestroyed()) {
            return t;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->IsBeingDestroyed()) {
            out.push_back(t);
        }
    }
    return out;
}

template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (includeInactive || activeInHierarchy_) {
        if (T* t = GetComponent<T>()) {
            return t;
        }
    }
    for (Transform* child : transform_.Children()) {
        if (T* t = child->GetSceneObject().GetComponentInChildren<T>(includeInactive)) {
            return t;
        }
    }
    return nullptr;
}

template <class T> T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

} // namespace Engine
