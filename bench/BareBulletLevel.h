#pragma once

// A level in bare Bullet: a ground box, trigger spheres (coins), solid boxes and a kinematic
// character box run along +z, with the settings the engine's world gives Bullet. The
// baseline the engine's physics is measured against.
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <random>
#include <vector>

namespace Bench {

constexpr float kStep = 0.02f;
constexpr float kRunSpeed = 10.0f; // world units per second

struct BareLevel {
    // Lets pairs with the character through, as the engine's world does for pairs with a
    // rigid body; Bullet's own filter drops kinematic-static pairs.
    struct Filter final : btOverlapFilterCallback {
        const btCollisionObject* character = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            return a->m_clientObject == character || b->m_clientObject == character;
        }
    };

    // `length` is how far the character runs before it starts again.
    BareLevel(const std::vector<glm::vec3>& coins, const std::vector<glm::vec3>& boxes,
              float length, bool tuned, bool shuffled)
        : runLength(length) {
        filter.character = &characterBody;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setForceUpdateAllAabbs(!tuned);
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, runLength * 0.5f)));
        Add(ground, tuned);
        const int coinCount = static_cast<int>(coins.size());
        objects.resize(coins.size() + boxes.size());
        std::vector<int> order(objects.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<int>(i);
        }
        if (shuffled) {
            std::shuffle(order.begin(), order.end(), std::mt19937(7));
        }
        for (int i : order) {
            btCollisionObject& o = objects[static_cast<size_t>(i)];
            if (i < coinCount) {
                o.setCollisionShape(&coinShape);
                o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
                const glm::vec3 p = coins[static_cast<size_t>(i)];
                o.setWorldTransform(btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z}));
            } else {
                o.setCollisionShape(&boxShape);
                const glm::vec3 p = boxes[static_cast<size_t>(i - coinCount)];
                o.setWorldTransform(btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z}));
            }
            Add(o, tuned);
        }
        characterBody.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        characterBody.setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, 0)));
        characterBody.setInterpolationWorldTransform(characterBody.getWorldTransform());
        world.addRigidBody(&characterBody, 1, -1);
        characterBody.forceActivationState(DISABLE_DEACTIVATION);
    }
    ~BareLevel() {
        world.removeRigidBody(&characterBody);
        for (auto& o : objects) {
            world.removeCollisionObject(&o);
        }
        world.removeCollisionObject(&ground);
    }
    void Add(btCollisionObject& o, bool tuned) {
        world.addCollisionObject(&o, 1, -1);
        if (tuned) {
            o.forceActivationState(ISLAND_SLEEPING); // only updated when it moves
        }
    }
    void Step() {
        btTransform t = characterBody.getWorldTransform();
        btVector3 p = t.getOrigin();
        p.setZ(p.z() + kRunSpeed * kStep);
        if (p.z() > runLength) {
            p.setZ(0);
        }
        t.setOrigin(p);
        characterBody.setWorldTransform(t);
        world.stepSimulation(kStep, 0, kStep);
        // Read the contacts, as the engine's world does to report them.
        touching = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            touching += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
        }
    }

    float runLength;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;
    btBoxShape groundShape{btVector3(5, 0.5f, 1e4f)};
    btSphereShape coinShape{0.5f};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape characterShape{btVector3(0.4f, 0.9f, 0.4f)};
    btRigidBody characterBody{
        btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &characterShape)};
    btCollisionObject ground;
    std::vector<btCollisionObject> objects;
    int touching = 0;
};

} // namespace Bench
