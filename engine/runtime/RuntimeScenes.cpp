#include "engine/runtime/Runtime.h"

#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"
#include "engine/scene/SceneFiles.h"

#include <algorithm>
#include <fmt/format.h>

namespace Engine {

void Runtime::LoadScene(int buildIndex) {
    pendingIndex_ = buildIndex;
    pendingName_.reset();
}

void Runtime::LoadScene(std::string_view name) {
    pendingName_ = std::string(name);
    pendingIndex_.reset();
}

void Runtime::ProcessSceneLoad() {
    if (!pendingIndex_ && !pendingName_) {
        return;
    }
    int index = -1;
    if (pendingName_) {
        index = project_->SceneIndex(*pendingName_);
        if (index < 0) {
            Log::Error(fmt::format("Scene '{}' is not in the build list", *pendingName_));
        }
    } else {
        index = *pendingIndex_;
    }
    pendingIndex_.reset();
    pendingName_.reset();
    if (index >= 0) {
        LoadSceneNow(index);
    }
}

bool Runtime::LoadSceneNow(int buildIndex) {
    const auto& list = project_->BuildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        Log::Error(fmt::format("Scene index {} is outside the build list (0..{})", buildIndex,
                               static_cast<int>(list.size()) - 1));
        return false;
    }
    std::unique_ptr<Scene> scene;
    try {
        scene = SceneFiles::Load(*project_, list[static_cast<size_t>(buildIndex)].file,
                                 list[static_cast<size_t>(buildIndex)].name, buildIndex);
    } catch (const ContentException& e) {
        lastError_ = std::make_unique<std::optional<ContentError>>(e.Error());
        Log::Error("Scene not loaded: " + e.Error().Describe());
        return false;
    }
    lastError_.reset();
    InstallScene(std::move(scene));
    return true;
}

Scene& Runtime::CreateScene(std::string name, int buildIndex) {
    InstallScene(std::make_unique<Scene>(std::move(name), buildIndex));
    return *active_;
}

void Runtime::InstallScene(std::unique_ptr<Scene> scene) {
    DestroySceneNow(*active_);
    active_ = std::move(scene);
    std::vector<SceneObject*> objects;
    objects.reserve(active_->Objects().size());
    for (const auto& o : active_->Objects()) {
        objects.push_back(o.get());
    }
    StartBuiltObjects(objects);
}

void Runtime::DestroySceneNow(Scene& scene) {
    if (scene.Objects().empty()) {
        return;
    }
    // Ends the unload for the systems it began for, however the calls below leave.
    struct Unloading {
        explicit Unloading(const std::vector<std::unique_ptr<System>>& s)
            : systems(s), count(s.size()) {
            for (const auto& system : systems) {
                system->SceneUnloadBegins();
            }
        }
        ~Unloading() {
            for (std::size_t i = 0; i < count; ++i) {
                systems[i]->SceneUnloadEnds();
            }
        }
        Unloading(const Unloading&) = delete;
        Unloading& operator=(const Unloading&) = delete;
        const std::vector<std::unique_ptr<System>>& systems;
        const std::size_t count;
    } unloading(systems_);
    // The disable and destroy calls may create objects in the scene that is going; they
    // go with it, or they would be freed with it without their calls.
    while (!scene.Objects().empty()) {
        for (SceneObject* root : scene.Roots()) {
            Destroy(*root);
        }
        ProcessDestruction();
    }
}

SceneObject& Runtime::CreateObject(std::string name, Transform* parent) {
    Scene& scene = parent ? parent->GetSceneObject().GetScene() : *active_;
    SceneObject& object = scene.Add(std::make_unique<SceneObject>(std::move(name), scene));
    if (parent != nullptr) {
        object.GetTransform().SetParent(parent, false);
        object.RefreshActiveInHierarchy(parent->GetSceneObject().ActiveInHierarchy());
    }
    return object;
}

void Runtime::MarkSurvivesLoads(SceneObject& object) {
    SceneObject& root = object.GetTransform().Root().GetSceneObject();
    Scene& from = root.GetScene();
    if (&from == persistent_.get()) {
        return;
    }
    std::vector<SceneObject*> tree{&root};
    for (size_t i = 0; i < tree.size(); ++i) {
        for (Transform* child : tree[i]->GetTransform().Children()) {
            tree.push_back(&child->GetSceneObject());
        }
    }
    for (SceneObject* o : tree) {
        persistent_->Add(from.Take(*o));
    }
}

SceneObject& Runtime::Instantiate(const SceneObject& original, Transform* parent) {
    Scene& scene = parent ? parent->GetSceneObject().GetScene() : *active_;
    std::vector<SceneObject*> made = SceneFiles::CopyTree(original, scene, parent);
    StartBuiltObjects(made);
    return *made.front();
}

void Runtime::Destroy(SceneObject& object) {
    if (!object.destroying_) {
        objectsToDestroy_.push_back(&object);
    }
}

void Runtime::Destroy(Component& component) {
    if (!component.destroying_) {
        componentsToDestroy_.push_back(&component);
    }
}

namespace {
// The passes below reach each object and component of a large level through a pointer
// (engine/core/Prefetch.h); what they read of it is the engine's part.
constexpr size_t kAhead = 8;
template <class T> void Ahead(const std::vector<T*>& list, size_t i) {
    if (i + kAhead < list.size()) {
        PrefetchForRead(list[i + kAhead]);
    }
}
} // namespace

void Runtime::ProcessDestruction() {
    // The scratch lists are taken for the pass, so that a destroy call that destroys a scene
    // at once (and so comes back here) gets lists of its own.
    std::vector<SceneObject*> objects;
    std::vector<SceneObject*> stack;
    std::vector<Component*> comps;
    objects.swap(destroyScratch_);
    stack.swap(destroyStack_);
    comps.swap(destroyComponents_);
    while (!objectsToDestroy_.empty() || !componentsToDestroy_.empty()) {
        objects.clear();
        comps.clear();
        // The components of each object are taken as the object is reached, while it is at
        // hand, in the order the objects are listed.
        for (size_t i = 0; i < objectsToDestroy_.size(); ++i) {
            Ahead(objectsToDestroy_, i);
            SceneObject* o = objectsToDestroy_[i];
            if (o->destroying_) {
                continue;
            }
            stack.assign(1, o);
            while (!stack.empty()) {
                SceneObject* s = stack.back();
                stack.pop_back();
                if (!stack.empty()) {
                    PrefetchForRead(stack.back());
                }
                if (s->destroying_) {
                    continue;
                }
                s->destroying_ = true;
                objects.push_back(s);
                for (const auto& c : s->components_) {
                    if (!c->destroying_) {
                        c->destroying_ = true;
                        Relist(*c);
                        comps.push_back(c.get());
                    }
                }
                for (Transform* child : s->GetTransform().Children()) {
                    stack.push_back(&child->GetSceneObject());
                }
            }
        }
        objectsToDestroy_.clear();
        const size_t ownFrom = comps.size(); // the ones whose objects stay
        for (Component* c : componentsToDestroy_) {
            if (!c->destroying_) {
                c->destroying_ = true;
                Relist(*c);
                comps.push_back(c);
            }
        }
        componentsToDestroy_.clear();
        if (comps.empty() && objects.empty()) {
            break;
        }
        for (size_t i = 0; i < comps.size(); ++i) {
            Ahead(comps, i);
            Component* c = comps[i];
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
        }
        // A component's routines are counted in its record, which lies elsewhere in memory:
        // with no routine at all, no record need be read. Leaving the loops only clears a flag
        // of a component that goes (it was unlisted when it was marked, and nothing lists it
        // again), so it is done here; routines are forgotten after every destroy call, which
        // may start one on a component that goes.
        for (size_t i = 0; i < comps.size(); ++i) {
            Ahead(comps, i);
            Component* c = comps[i];
            if (!routines_.empty()) {
                StopRoutinesOf(*c);
            }
            if (c->created_) {
                c->OnDestroy();
            }
            RemoveFromLoops(*c);
        }
        if (!routines_.empty()) {
            for (size_t i = 0; i < comps.size(); ++i) {
                Ahead(comps, i);
                ForgetRoutinesOf(*comps[i]);
            }
        }
        for (ComponentLoop* loop : {&physicsLoop_, &frameLoop_, &afterLoop_, &guiLoop_}) {
            loop->Tidy();
        }
        for (Component*& c : firstFrameQueue_) {
            if (c != nullptr && c->destroying_) {
                c = nullptr;
            }
        }
        firstFrameQueue_.erase(
            std::remove(firstFrameQueue_.begin(), firstFrameQueue_.end(), nullptr),
            firstFrameQueue_.end());
        // Components destroyed on their own (those of objects that go, go with them).
        for (size_t i = ownFrom; i < comps.size(); ++i) {
            Component* c = comps[i];
            SceneObject& owner = *c->owner_;
            if (owner.destroying_) {
                continue;
            }
            auto& list = owner.components_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [c](const auto& p) { return p.get() == c; }),
                       list.end());
        }
        // Objects: children before parents (they were listed parents first).
        for (size_t i = objects.size(); i-- > 0;) {
            if (i >= kAhead) {
                PrefetchForRead(objects[i - kAhead]);
            }
            objects[i]->GetScene().Free(*objects[i]);
        }
    }
    objects.clear();
    comps.clear();
    objects.swap(destroyScratch_);
    stack.swap(destroyStack_);
    comps.swap(destroyComponents_);
}

} // namespace Engine
