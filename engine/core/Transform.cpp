/*
 * Keeps each object's placement as local values and works out world placement on demand by walking
 * up the parents, with nothing cached. Setters write local values, converting world input through
 * the parent, and end in MarkChanged, which stamps the whole subtree and lists its watched members
 * in a process-wide moved list. A consumer reads that list and then clears it, which lets the same
 * transforms enter again. Parent and child point at each other without ownership, and
 * slotInParent_ and movedSlot_ let either list drop an entry without a search.
 */
#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace Engine {

namespace {
// Starts at 1, so a stamp of 0 means the transform has not been marked changed yet. One counter
// serves all transforms, so no two marks share a stamp.
std::uint64_t NextStamp() {
    static std::uint64_t stamp = 0;
    return ++stamp;
}

std::vector<Transform*>& Moved() {
    static std::vector<Transform*> moved;
    return moved;
}
std::size_t& WatchedCount() {
    static std::size_t count = 0;
    return count;
}
} // namespace

const std::vector<Transform*>& Transform::MovedWatched() {
    return Moved();
}

void Transform::ClearMovedWatched() {
    for (Transform* t : Moved()) {
        // The slot must be reset along with the list, or MarkChanged would take the transform as
        // already listed and not enter it again.
        t->movedSlot_ = kNotMoved;
    }
    Moved().clear();
}

// The moved list has room for every watched transform at once (it holds each at most once), so
// marking one moved allocates nothing; the room is made when it is watched, at load.
void Transform::Watch() {
    if (watchers_++ == 0) {
        const std::size_t watched = ++WatchedCount();
        if (Moved().capacity() < watched) {
            // Doubling keeps reallocations rare: the first watch reserves 64, and the 65th watched
            // transform raises that to 130.
            Moved().reserve(std::max<std::size_t>(64, 2 * watched));
        }
    }
}

void Transform::Unwatch() {
    --watchers_;
    if (watchers_ == 0) {
        --WatchedCount();
    }
    if (watchers_ == 0 && movedSlot_ != kNotMoved) {
        auto& moved = Moved();
        // The last entry fills the gap and learns its new slot, so removal takes constant time but
        // does not keep the order. When this transform is itself the last entry, the move is onto
        // itself and the pop still removes it.
        moved[movedSlot_] = moved.back();
        moved[movedSlot_]->movedSlot_ = movedSlot_;
        moved.pop_back();
        movedSlot_ = kNotMoved;
    }
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    const float len = glm::length(forward);
    if (len < 1e-12f) {
        return glm::quat(1, 0, 0, 0);
    }
    const glm::vec3 z = forward / len;
    glm::vec3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) {
        // Looking straight along `up`: any right direction will do; pick a stable one.
        x = glm::cross(glm::abs(z.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), z);
        // The first cross product is already perpendicular to z, and this one turns it a quarter
        // about z. Forward (0, 1, 0) gives (0, 0, 1) first, then x = (1, 0, 0).
        x = glm::cross(z, x);
    }
    x = glm::normalize(x);
    const glm::vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Transform::~Transform() {
    if (watchers_ > 0) {
        // Folds all remaining watches into one, so that a single Unwatch lowers the shared count
        // once and takes this pointer off the moved list.
        watchers_ = 1;
        Unwatch();
    }
    Unlink();
    for (Transform* child : children_) {
        if (child != nullptr) {
            // Children are not destroyed with their parent; they become roots and keep their local
            // values.
            child->parent_ = nullptr;
        }
    }
}

void Transform::Unlink() {
    if (parent_ != nullptr) {
        // Only blanks the slot, so the siblings' slotInParent_ values stay valid until the next
        // compaction.
        parent_->children_[slotInParent_] = nullptr;
        ++parent_->childHoles_;
        parent_ = nullptr;
    }
}

void Transform::CompactChildren() const {
    std::size_t kept = 0;
    for (Transform* child : children_) {
        if (child != nullptr) {
            // Slots are rewritten in the same pass, as Unlink and SiblingIndex index by them. The
            // write position never passes the read position, so the order survives.
            child->slotInParent_ = kept;
            children_[kept++] = child;
        }
    }
    children_.resize(kept);
    childHoles_ = 0;
}

void Transform::MarkChanged() {
    changeStamp_ = NextStamp();
    if (watchers_ > 0 && movedSlot_ == kNotMoved) {
        movedSlot_ = static_cast<std::uint32_t>(Moved().size());
        Moved().push_back(this);
    }
    // A child's world placement depends on this one, so the mark goes down the whole subtree,
    // skipping holes.
    for (Transform* child : children_) {
        if (child != nullptr) {
            child->MarkChanged();
        }
    }
}

void Transform::SetLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    MarkChanged();
}
void Transform::SetLocalRotation(glm::quat q) {
    localRotation_ = q;
    MarkChanged();
}
void Transform::SetLocalScale(glm::vec3 s) {
    localScale_ = s;
    MarkChanged();
}
void Transform::SetLocal(glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    localPosition_ = position;
    localRotation_ = rotation;
    localScale_ = scale;
    MarkChanged();
}

glm::mat4 Transform::LocalToWorld() const {
    // Applied to a point from right to left: scale, then rotation, then translation, and after
    // that the parents' matrices.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) *
                      glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.0f), localScale_);
    return parent_ ? parent_->LocalToWorld() * local : local;
}

glm::vec3 Transform::Position() const {
    // localPosition_ is in the parent's space, so this transform's own rotation and scale play no
    // part.
    return parent_ ? glm::vec3(parent_->LocalToWorld() * glm::vec4(localPosition_, 1.0f))
                   : localPosition_;
}

void Transform::SetPosition(glm::vec3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    MarkChanged();
}

glm::quat Transform::Rotation() const {
    return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(glm::quat world) {
    // Undoes the parent's world rotation, so that parent times local in Rotation gives `world`
    // again.
    localRotation_ = parent_ ? glm::inverse(parent_->Rotation()) * world : world;
    MarkChanged();
}

void Transform::SetPositionAndRotation(glm::vec3 position, glm::quat rotation) {
    if (parent_ != nullptr) {
        localPosition_ = parent_->InverseTransformPoint(position);
        localRotation_ = glm::inverse(parent_->Rotation()) * rotation;
    } else {
        localPosition_ = position;
        localRotation_ = rotation;
    }
    MarkChanged();
}

glm::vec3 Transform::LossyScale() const {
    return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    return glm::vec3(LocalToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(WorldToLocal() * glm::vec4(world, 1.0f));
}

void Transform::LookAt(glm::vec3 worldTarget, glm::vec3 up) {
    const glm::vec3 dir = worldTarget - Position();
    // A target at this very position gives no direction, so the rotation is left alone.
    if (glm::length(dir) > 1e-12f) {
        SetRotation(LookRotation(dir, up));
    }
}

bool Transform::IsChildOf(const Transform& other) const {
    // Starts at this transform itself, so it counts as its own child; SetParent relies on that.
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == &other) {
            return true;
        }
    }
    return false;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_ != nullptr) {
        t = t->parent_;
    }
    return *t;
}

int Transform::SiblingIndex() const {
    if (parent_ == nullptr) {
        return 0;
    }
    parent_->Children(); // closes the holes before it
    return static_cast<int>(slotInParent_);
}

void Transform::SetParent(Transform* parent, bool worldStays) {
    // Refuses itself or a descendant as parent, since a cycle would make the walks up the parents
    // endless.
    if (parent == parent_ || (parent != nullptr && parent->IsChildOf(*this))) {
        return;
    }
    // Read before Unlink, while the old parent chain still defines the world placement.
    const glm::vec3 pos = Position();
    const glm::quat rot = Rotation();
    const glm::vec3 scale = LossyScale();
    Unlink();
    parent_ = parent;
    if (parent_ != nullptr) {
        // With 5 slots, 4 holes compact (16 > 15) but 3 do not (12 < 15). This bounds the list
        // when children come and go without anyone reading it.
        if (parent_->childHoles_ * 4 > parent_->children_.size() * 3) {
            parent_->CompactChildren();
        }
        slotInParent_ = parent_->children_.size();
        parent_->children_.push_back(this);
    }
    if (worldStays) {
        if (parent_ != nullptr) {
            localPosition_ = parent_->InverseTransformPoint(pos);
            localRotation_ = glm::inverse(parent_->Rotation()) * rot;
            localScale_ = scale / parent_->LossyScale();
        } else {
            localPosition_ = pos;
            localRotation_ = rot;
            localScale_ = scale;
        }
    }
    MarkChanged();
    // Comes last, so the owner is told once the links, local values and stamps are all settled.
    owner_->ParentChanged();
}

} // namespace Engine
