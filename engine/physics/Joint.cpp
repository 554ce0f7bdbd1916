/*
 * Brings joints into the physics world while they are enabled and checks the bodies they join. A
 * setter stores its value and calls Changed, which asks the world to refresh the joint only while
 * physicsJoint_ is set. The check is hooked in through ReflectCommon, so each kind's Reflect must
 * call it.
 */
#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsWorld.h"

namespace Engine {

ENGINE_REGISTER_COMPONENT(FixedJoint, "FixedJoint",
                          "Joins its body to another so that the two move as one.")
ENGINE_REGISTER_COMPONENT(
    HingeJoint, "HingeJoint",
    "Joins its body to another so that it turns about one axis only, within limits if asked.")
ENGINE_REGISTER_COMPONENT(
    ConeTwistJoint, "ConeTwistJoint",
    "A shoulder: the connected body swings within a cone around an axis and twists about it.")

void FixedJoint::Reflect(Fields<FixedJoint>& f) {
    ReflectCommon(f);
}

void HingeJoint::Reflect(Fields<HingeJoint>& f) {
    ReflectCommon(f);
    f.Field("_axis", &HingeJoint::_axis)
        .Field("_useLimits", &HingeJoint::_useLimits)
        .Field("_lowerLimit", &HingeJoint::_lowerLimit)
        .Field("_upperLimit", &HingeJoint::_upperLimit);
}

void ConeTwistJoint::Reflect(Fields<ConeTwistJoint>& f) {
    ReflectCommon(f);
    f.Field("_axis", &ConeTwistJoint::_axis)
        .Field("_swingLimit", &ConeTwistJoint::_swingLimit)
        .Field("_twistLimit", &ConeTwistJoint::_twistLimit);
}

// The own body is checked first, so the comparison at the end is between two bodies that exist.
void Joint::CheckBodiesOf() const {
    if (GetComponent<Rigidbody>() == nullptr) {
        throw InvalidField("type", "a joint needs a Rigidbody on its own object");
    }
    const Rigidbody* other = _connectedBody.Get();
    if (other == nullptr) {
        throw InvalidField("_connectedBody", "a joint needs the body it connects to");
    }
    if (other == GetComponent<Rigidbody>()) {
        throw InvalidField("_connectedBody", "a joint cannot connect a body to itself");
    }
}

void Joint::SetConnectedBody(Rigidbody* body) {
    // CheckBodiesOf is not called here; a null or identical body given from code does not throw in
    // this method.
    _connectedBody = body;
    Changed();
}

void Joint::SetAnchor(glm::vec3 anchor) {
    _anchor = anchor;
    Changed();
}

void Joint::Changed() {
    // A joint that is not registered has nothing to refresh; Register gets it with its current
    // values.
    if (physicsJoint_ != nullptr) {
        PhysicsWorld::Get().Refresh(*this);
    }
}

void Joint::OnEnable() {
    PhysicsWorld::Get().Register(*this);
}

void Joint::OnDisable() {
    PhysicsWorld::Get().Unregister(*this);
}

} // namespace Engine
