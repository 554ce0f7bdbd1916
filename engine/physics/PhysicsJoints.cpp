// Joints: Bullet constraints between the Bullet bodies of two rigid bodies.

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

#include <glm/gtc/quaternion.hpp>

namespace Engine {

namespace {

// A Bullet transform holds only rotation and position, so the object's scale is left out here and
// lengths taken from it must be scaled separately.
btTransform ObjectPose(const Transform& t) {
    return btTransform(ToBt(t.Rotation()), ToBt(t.Position()));
}

// The frame axis each kind of Bullet constraint works about: a hinge turns about its
// frame's z, a cone twists about its frame's x.
btVector3 NativeAxis(Joint::Kind kind) {
    return kind == Joint::Kind::ConeTwist ? btVector3(1, 0, 0) : btVector3(0, 0, 1);
}

// A fixed joint has no axis of its own; the z it gets equals its native axis, so its frame is not
// turned.
glm::vec3 AxisOf(const Joint& joint) {
    switch (joint.GetKind()) {
    case Joint::Kind::Hinge:
        return static_cast<const HingeJoint&>(joint).Axis();
    case Joint::Kind::ConeTwist:
        return static_cast<const ConeTwistJoint&>(joint).Axis();
    case Joint::Kind::Fixed:
        break;
    }
    return glm::vec3(0, 0, 1);
}

} // namespace

// Makes only the record, whose index must match its place in the list. The constraint waits for
// SyncJoints, which needs both bodies in the world.
void PhysicsWorld::Impl::AddJoint(Joint& joint) {
    auto record = std::make_unique<JointRecord>();
    record->joint = &joint;
    record->index = joints.size();
    joint.physicsJoint_ = record.get();
    joints.push_back(std::move(record));
}

// The last record takes the freed place, so removal needs no shifting: with four records, removing
// index 1 moves record 3 there and sets its index to 1. The constraint goes first, since the
// record owns it.
void PhysicsWorld::Impl::RemoveJoint(Joint& joint) {
    auto* j = static_cast<JointRecord*>(joint.physicsJoint_);
    if (j == nullptr) {
        return;
    }
    DropConstraint(*j);
    joint.physicsJoint_ = nullptr;
    const std::size_t i = j->index;
    joints[i] = std::move(joints.back());
    joints[i]->index = i;
    joints.pop_back();
}

// The world keeps a plain pointer to the constraint, so it is taken out before it is freed. The
// record's frames stay, ready for a later rebuild.
void PhysicsWorld::Impl::DropConstraint(JointRecord& j) {
    if (j.constraint) {
        world.removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    j.a = j.b = nullptr;
}

// DestroyEntry calls this before the Bullet body goes, because a constraint refers to both of its
// bodies. The records stay listed, so SyncJoints can join a replacement body.
void PhysicsWorld::Impl::ForgetRigid(const btRigidBody* rigid) {
    for (const auto& j : joints) {
        if (j->a == rigid || j->b == rigid) {
            DropConstraint(*j);
        }
    }
}

// Gives null while the driving entry is missing or not yet in the world, which SyncJoints takes as
// a reason to hold no constraint.
btRigidBody* PhysicsWorld::Impl::RigidOf(const Rigidbody* rb) const {
    if (rb == nullptr || rb->physicsBody_ == nullptr) {
        return nullptr;
    }
    const Entry* driver = static_cast<const Body*>(rb->physicsBody_)->driver;
    return driver != nullptr && driver->InWorld() ? driver->rigid : nullptr;
}

void PhysicsWorld::Impl::SyncJoints() {
    for (const auto& owned : joints) {
        JointRecord& j = *owned;
        const Rigidbody* own = j.joint->GetComponent<Rigidbody>();
        const Rigidbody* other = j.joint->ConnectedBody();
        if (own == nullptr || other == nullptr || own == other) {
            // Refused in scene files; a joint made or changed in code is reported once.
            DropConstraint(j);
            if (!j.reported) {
                j.reported = true;
                Log::Error(own == nullptr     ? "Joint has no Rigidbody on its object"
                           : other == nullptr ? "Joint has no connected body"
                                              : "Joint connects a body to itself",
                           j.joint);
            }
            continue;
        }
        btRigidBody* a = RigidOf(own);
        btRigidBody* b = RigidOf(other);
        if (a == nullptr || b == nullptr) {
            DropConstraint(j); // a body is out of the physics for now
            continue;
        }
        // Same two Bullet bodies as at building: the constraint is kept. A body that was rebuilt
        // has another address and leads to a new constraint.
        if (j.constraint && j.a == a && j.b == b) {
            continue;
        }
        DropConstraint(j);
        BuildConstraint(j, *a, *b);
    }
}

void PhysicsWorld::Impl::BuildConstraint(JointRecord& j, btRigidBody& a, btRigidBody& b) {
    const Joint& joint = *j.joint;
    const Transform& ta = joint.GetTransform();
    const Transform& tb = joint.ConnectedBody()->GetTransform();
    // The frames are worked out once, from the poses the objects have then. A later rebuild reuses
    // them, so it restores the original relative pose instead of adopting whatever pose the bodies
    // have drifted to.
    if (!j.framed) {
        // The joint's frame at the anchor, turned so that the constraint's own axis lies
        // along the joint's; the same frame seen from the other object.
        const glm::vec3 axis = AxisOf(joint);
        // A zero axis cannot be normalized, so it leaves the frame unturned.
        const btQuaternion turn =
            glm::length(axis) > 0
                ? shortestArcQuat(NativeAxis(joint.GetKind()), ToBt(glm::normalize(axis)))
                : btQuaternion::getIdentity();
        j.frameOnA = btTransform(turn, ToBt(joint.Anchor() * ta.LossyScale()));
        // With no rotation and unit scale, A at x = 0, B at x = 3 and an anchor at x = 1 give 1 on
        // A and 0 - 3 + 1 = -2 on B.
        j.frameOnB = ObjectPose(tb).inverse() * ObjectPose(ta) * j.frameOnA;
        j.framed = true;
    }
    // Bullet's bodies sit at their centre of mass, offset from their object by the
    // driving collider's centre.
    auto onBody = [](const Entry* e, const btTransform& frame) {
        // Undoes the shift PoseOf applies: a centre at y = 0.5 under scale 2 puts the body 1 up,
        // so a frame at y = 1 on the object is at y = 0 on the body.
        const glm::vec3 offset = e->collider != nullptr ? e->center * e->scale : glm::vec3(0.0f);
        return btTransform(btQuaternion::getIdentity(), ToBt(-offset)) * frame;
    };
    // Build stores the entry as the user pointer of each object it makes.
    const Entry* ea = static_cast<const Entry*>(a.getUserPointer());
    const Entry* eb = static_cast<const Entry*>(b.getUserPointer());
    const btTransform fa = onBody(ea, j.frameOnA);
    const btTransform fb = onBody(eb, j.frameOnB);
    switch (joint.GetKind()) {
    case Joint::Kind::Fixed:
        j.constraint = std::make_unique<btFixedConstraint>(a, b, fa, fb);
        break;
    case Joint::Kind::Hinge: {
        const auto& hinge = static_cast<const HingeJoint&>(joint);
        auto c = std::make_unique<btHingeConstraint>(a, b, fa, fb, false);
        if (hinge.UseLimits()) {
            c->setLimit(glm::radians(hinge.LowerLimit()), glm::radians(hinge.UpperLimit()));
        }
        j.constraint = std::move(c);
        break;
    }
    case Joint::Kind::ConeTwist: {
        const auto& cone = static_cast<const ConeTwistJoint&>(joint);
        auto c = std::make_unique<btConeTwistConstraint>(a, b, fa, fb);
        const float swing = glm::radians(cone.SwingLimit());
        // Both swing spans get the same angle, which makes the cone round.
        c->setLimit(swing, swing, glm::radians(cone.TwistLimit()));
        j.constraint = std::move(c);
        break;
    }
    }
    j.a = &a;
    j.b = &b;
    // Bullet's flag asks whether to disable collisions between the linked bodies, hence the
    // negation.
    world.addConstraint(j.constraint.get(), !joint.EnableCollision());
    // Sleeping bodies would not respond to the new constraint until something else woke them.
    a.activate(true);
    b.activate(true);
}

} // namespace Engine
