#pragma once

namespace Engine {

struct ContactReport;

// A component that also wants to hear when a contact of its object's collider with a solid
// ends: the pair stopped touching, or one of the two colliders left the physics (disabled,
// destroyed). The report names the other party (none when it no longer exists) and carries
// no contact points.
class ContactEndListener {
public:
    virtual ~ContactEndListener() = default;
    virtual void OnContactEnd(const ContactReport& contact) = 0;
};

} // namespace Engine
