#pragma once

#include "engine/core/SceneObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The objects of one loaded scene, in creation order (parents before their children).
class Scene {
public:
    Scene(std::string name, int buildIndex);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const;
    std::vector<SceneObject*> Roots() const;

    // "A/B/C": root named A, its child B, its child C. The first match wins at each step.
    SceneObject* Find(std::string_view path) const;
    // The path Find takes back to this object.
    static std::string PathOf(const SceneObject& object);

    // Tells scenes apart over a run (a new scene may take a gone one's address), and counts
    // the objects that came in: whoever keeps a list of a scene's objects knows from the two
    // when to make it again.
    std::uint64_t Serial() const { return serial_; }
    std::uint64_t Arrivals() const { return arrivals_; }

    SceneObject& Add(std::unique_ptr<SceneObject> object);
    std::unique_ptr<SceneObject> Take(SceneObject& object);
    // Frees an object that is being destroyed.
    void Free(SceneObject& object);

private:
    // Taking an object out leaves a hole, so that it costs the same however many objects
    // the scene has; the holes are closed in one ordered pass when the list is next read
    // whole (a walk that costs as much anyway), or when an object arrives and they make up
    // three quarters of it (as late as that because closing them writes to every remaining
    // object).
    std::unique_ptr<SceneObject> Release(SceneObject& object);
    void Compact() const;

    std::string name_;
    int buildIndex_;
    std::uint64_t serial_;
    std::uint64_t arrivals_ = 0;
    mutable std::vector<std::unique_ptr<SceneObject>> objects_;
    mutable std::size_t holes_ = 0;
};

// Finds a child by name below `from` following "B/C"; "." or "" is `from` itself.
SceneObject* FindBelow(SceneObject& from, std::string_view path);

} // namespace Engine
