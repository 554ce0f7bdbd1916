#include "engine/core/Scene.h"

#include <algorithm>

namespace Engine {

Scene::~Scene() {
    // Children first, so no transform outlives the one it points to as parent.
    while (!objects_.empty()) {
        objects_.pop_back();
    }
}

std::vector<SceneObject*> Scene::Roots() const {
    std::vector<SceneObject*> roots;
    for (const auto& o : objects_) {
        if (o->GetTransform().Parent() == nullptr) {
            roots.push_back(o.get());
        }
    }
    return roots;
}

namespace {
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
    for (const auto& o : objects_) {
        if (o->GetTransform().Parent() == nullptr && o->Name() == first) {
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

void Scene::RemoveDestroyed() {
    auto firstGone = std::stable_partition(objects_.begin(), objects_.end(),
                                           [](const auto& o) { return !o->IsBeingDestroyed(); });
    // Last first, so objects usually go before the parents they were created under (a
    // transform unlinks itself from either side, so any order is safe).
    for (auto n = objects_.end() - firstGone; n > 0; --n) {
        objects_.pop_back();
    }
}

SceneObject& Scene::Add(std::unique_ptr<SceneObject> object) {
    object->scene_ = this;
    objects_.push_back(std::move(object));
    return *objects_.back();
}

std::unique_ptr<SceneObject> Scene::Take(SceneObject& object) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [&](const auto& o) { return o.get() == &object; });
    if (it == objects_.end()) {
        return nullptr;
    }
    std::unique_ptr<SceneObject> owned = std::move(*it);
    objects_.erase(it);
    return owned;
}

} // namespace Engine
