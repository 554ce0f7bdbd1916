/*
 * Ties an object's components, active state and place in a scene to its transform, through which
 * parent and children are found. A change of the active flag or of the parent ends in
 * ApplyActiveState, which recomputes the whole subtree and tells the current ObjectHost only if
 * this object's own result changed. While the object is being built the flags are still kept up,
 * but no host call is made from here.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/ObjectHost.h"
#include "engine/core/Scene.h"

namespace Engine {

// Never destroyed: objects held by statics may outlive any order of static destruction.
SlabPool& SceneObjectPool() {
    static SlabPool& pool = *new SlabPool;
    return pool;
}

void* SceneObject::operator new(std::size_t size) {
    return SceneObjectPool().Allocate(size);
}

void SceneObject::operator delete(void* p, std::size_t size) noexcept {
    SceneObjectPool().Free(p, size);
}

SlabPool::Usage SceneObject::PoolUsage() {
    return SceneObjectPool().Measure();
}

SceneObject::SceneObject(std::string name, Scene& scene)
    : name_(std::move(name)), transform_(*this), scene_(&scene) {}

SceneObject::~SceneObject() {
    // Components go before the transform they may point to.
    while (!components_.empty()) {
        components_.pop_back();
    }
}

SceneObject* SceneObject::Parent() const {
    Transform* p = transform_.Parent();
    return p ? &p->GetSceneObject() : nullptr;
}

// The address of calls is stored, not a copy, so the table has to outlive the component's use of
// it.
Component* SceneObject::AttachComponent(std::unique_ptr<Component> component,
                                        const ComponentCalls& calls) {
    Component* raw = component.get();
    raw->owner_ = this;
    raw->Side().calls = &calls;
    components_.push_back(std::move(component));
    ++attachCount_;
    if (ObjectHost* host = ObjectHost::Current(); !building_ && host != nullptr) {
        host->ComponentAttached(*raw);
    }
    return raw;
}

// An inactive parent turns the whole subtree inactive but leaves each activeSelf_ as it was, so
// activating the parent again restores the former state.
void SceneObject::RefreshActiveInHierarchy(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (Transform* child : transform_.Children()) {
        child->GetSceneObject().RefreshActiveInHierarchy(activeInHierarchy_);
    }
}

void SceneObject::ApplyActiveState() {
    const bool was = activeInHierarchy_;
    RefreshActiveInHierarchy(Parent() ? Parent()->ActiveInHierarchy() : true);
    ObjectHost* host = ObjectHost::Current();
    if (building_ || host == nullptr || was == activeInHierarchy_) {
        return;
    }
    if (activeInHierarchy_) {
        host->ObjectActivated(*this);
    } else {
        host->ObjectDeactivated(*this);
    }
}

void SceneObject::ParentChanged() {
    // A tree belongs to one scene: put under a parent of another scene, the object moves
    // there with everything below it, so that it goes when that scene goes.
    if (SceneObject* parent = Parent(); parent != nullptr && parent->scene_ != scene_) {
        Scene& to = *parent->scene_;
        // Parents are collected before their children and so reach the new scene's list in that
        // order. The list grows while it is walked, hence the index: push_back can invalidate
        // iterators.
        std::vector<SceneObject*> tree{this};
        for (size_t i = 0; i < tree.size(); ++i) {
            for (Transform* child : tree[i]->transform_.Children()) {
                tree.push_back(&child->GetSceneObject());
            }
        }
        for (SceneObject* o : tree) {
            // Ownership passes from the old scene to the new one through a temporary; Add then
            // sets scene_ and the slot.
            to.Add(o->scene_->Take(*o));
        }
    }
    ApplyActiveState();
}

void SceneObject::SetActiveWhileBuilding(bool active) {
    activeSelf_ = active;
    RefreshActiveInHierarchy(Parent() ? Parent()->ActiveInHierarchy() : true);
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ != active) {
        activeSelf_ = active;
        ApplyActiveState();
    }
}

} // namespace Engine
