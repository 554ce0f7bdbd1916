#pragma once

#include "engine/core/Object.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

namespace Engine {

class SceneObject;

// The rotation that looks along `forward` with `up` as the up direction. Axes: x right,
// y up, +z forward. A zero forward gives the identity.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = {0, 1, 0});

// Position, rotation and scale of a scene object, relative to its parent.
class Transform final : public Object {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    ~Transform() override;

    SceneObject& GetSceneObject() const { return *owner_; }

    glm::vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(glm::vec3 p);
    glm::quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(glm::quat q);
    glm::vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(glm::vec3 s);
    void SetLocal(glm::vec3 position, glm::quat rotation, glm::vec3 scale);

    glm::vec3 Position() const;
    void SetPosition(glm::vec3 world);
    glm::quat Rotation() const;
    void SetRotation(glm::quat world);
    void SetPositionAndRotation(glm::vec3 position, glm::quat rotation);
    // Product of the scales up the hierarchy (exact only without skew).
    glm::vec3 LossyScale() const;

    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }

    glm::mat4 LocalToWorld() const;
    glm::mat4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 TransformDirection(glm::vec3 local) const { return Rotation() * local; }
    glm::vec3 InverseTransformDirection(glm::vec3 world) const {
        return glm::inverse(Rotation()) * world;
    }
    // Moves by `delta` expressed in the object's own axes (turned, not scaled).
    void TranslateLocalAxes(glm::vec3 delta) { SetPosition(Position() + Rotation() * delta); }
    void LookAt(glm::vec3 worldTarget, glm::vec3 up = {0, 1, 0});

    Transform* Parent() const { return parent_; }
    // Reparents. With worldStays the world placement is kept; otherwise the local values
    // are kept and the world placement follows the new parent.
    void SetParent(Transform* parent, bool worldStays = true);
    int ChildCount() const { return static_cast<int>(children_.size() - childHoles_); }
    // Makes room for `count` more children, so that an object that later hops onto this one
    // (a marker moved from point to point during play) is taken on without allocating.
    void ReserveChildren(int count) {
        children_.reserve(children_.size() + static_cast<size_t>(count));
    }
    Transform& GetChild(int index) const { return *Children()[static_cast<size_t>(index)]; }
    const std::vector<Transform*>& Children() const {
        if (childHoles_ > 0) {
            CompactChildren();
        }
        return children_;
    }
    bool IsChildOf(const Transform& other) const;
    Transform& Root();
    int SiblingIndex() const;

    // Raised for this transform and all below it whenever their world placement changes;
    // consumers (physics) compare it with the stamp they saw last.
    std::uint64_t ChangeStamp() const { return changeStamp_; }

    // Watched transforms (those of static colliders) enter a list of moved ones when their
    // world placement changes, once until the list is cleared, so that whoever watches
    // them walks what moved rather than everything it watches. Watches are counted.
    void Watch();
    void Unwatch();
    static const std::vector<Transform*>& MovedWatched();
    static void ClearMovedWatched();

private:
    void MarkChanged();
    void Unlink();
    void CompactChildren() const;

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    // A child that leaves leaves a hole, so that it costs the same however many siblings
    // it has; the holes are closed in one ordered pass when the children are next read, or
    // when a child arrives and they make up three quarters of the list.
    mutable std::vector<Transform*> children_;
    mutable std::size_t childHoles_ = 0;
    mutable std::size_t slotInParent_ = 0;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1.0f};
    std::uint64_t changeStamp_ = 0;
    std::uint32_t watchers_ = 0;
    std::uint32_t movedSlot_ = kNotMoved;
    static constexpr std::uint32_t kNotMoved = ~0u;
};

} // namespace Engine
