/*
 * Keeps a scene's objects in one owning list and resolves slash-separated paths to them. Each
 * listed object knows its slot, so Release can empty that slot without a search or a shift; the
 * null entry left behind is counted in holes_. Compact closes the gaps and rewrites the slots,
 * called from Objects and, once holes pile up, from Add. A walk over the raw list has to skip
 * nulls unless it compacted first.
 */
#include "engine/core/Scene.h"

#include <algorithm>

namespace Engine {

Scene::~Scene() {
    // Children first, so no transform outlives the one it points to as parent.
    while (!objects_.empty()) {
        objects_.pop_back();
    }
}

// The list returned has no null entries, but even this const call may move objects to lower
// indices, so positions noted earlier may no longer hold.
const std::vector<std::unique_ptr<SceneObject>>& Scene::Objects() const {
    if (holes_ > 0) {
        Compact();
    }
    return objects_;
}

void Scene::Compact() const {
    std::size_t kept = 0;
    for (auto& o : objects_) {
        if (o) {
            o->sceneSlot_ = kept;
            if (objects_[kept].get() != o.get()) {
                objects_[kept] = std::move(o);
            }
            ++kept;
        }
    }
    objects_.resize(kept);
    holes_ = 0;
}

std::vector<SceneObject*> Scene::Roots() const {
    std::vector<SceneObject*> roots;
    for (const auto& o : objects_) {
        if (o && o->GetTransform().Parent() == nullptr) {
            roots.push_back(o.get());
        }
    }
    return roots;
}

namespace {
// Cuts the first segment off path: "A/B/C" gives "A" and leaves "B/C". Without a slash the whole
// rest is returned and path becomes empty.
std::string_view NextSegment(std::string_view& path) {
    const size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    return seg;
}
} // namespace

SceneObject* FindBelow(SceneObject& from, std::string_view path) {
    SceneObject* current = &from;
    while (!path.empty()) {
        const std::string_view seg = NextSegment(path);
        if (seg.empty() || seg == ".") {
            continue;
        }
        if (seg == "..") {
            current = current->Parent();
            if (current == nullptr) {
                return nullptr;
            }
            continue;
        }
        SceneObject* next = nullptr;
        for (Transform* child : current->GetTransform().Children()) {
            if (child->GetSceneObject().Name() == seg) {
                next = &child->GetSceneObject();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
    }
    return current;
}

SceneObject* Scene::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    const std::string_view first = NextSegment(path);
    // Only the first root of that name is searched: if the rest of the path fails below it, a
    // later namesake is not tried.
    for (const auto& o : objects_) {
        if (o && o->GetTransform().Parent() == nullptr && o->Name() == first) {
            return FindBelow(*o, path);
        }
    }
    return nullptr;
}

std::string Scene::PathOf(const SceneObject& object) {
    std::string path = object.Name();
    for (SceneObject* p = object.Parent(); p != nullptr; p = p->Parent()) {
        path = p->Name() + "/" + path;
    }
    return path;
}

namespace {
std::uint64_t lastSerial = 0;
} // namespace

Scene::Scene(std::string name, int buildIndex)
    : name_(std::move(name)), buildIndex_(buildIndex), serial_(++lastSerial) {}

SceneObject& Scene::Add(std::unique_ptr<SceneObject> object) {
    ++arrivals_;
    object->scene_ = this;
    // Of 8 entries, 6 holes are left alone (24 is not more than 24) and 7 are closed (28 is). This
    // comes before the slot is set because it shortens the list.
    if (holes_ * 4 > objects_.size() * 3) {
        Compact();
    }
    object->sceneSlot_ = objects_.size();
    objects_.push_back(std::move(object));
    return *objects_.back();
}

std::unique_ptr<SceneObject> Scene::Release(SceneObject& object) {
    // An object of another scene, or one whose slot no longer holds it, stays where it is and the
    // result is null.
    if (object.scene_ != this || object.sceneSlot_ >= objects_.size() ||
        objects_[object.sceneSlot_].get() != &object) {
        return nullptr;
    }
    std::unique_ptr<SceneObject> owned = std::move(objects_[object.sceneSlot_]);
    ++holes_;
    return owned;
}

std::unique_ptr<SceneObject> Scene::Take(SceneObject& object) {
    return Release(object);
}

void Scene::Free(SceneObject& object) {
    Release(object).reset();
}

} // namespace Engine
