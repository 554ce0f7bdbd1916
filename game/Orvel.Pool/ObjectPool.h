#pragma once

#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/TypeRegistry.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace Orvel::Pool {

// A pool of copies of a template component. Copies made in advance wait, inactive, under
// a parent; one handed out is active until it comes back. The copy returned last is handed
// out first. When every copy is out, a new one is made at the root of the scene, and it
// joins the pool when it comes back: the pool grows and never shrinks, and never destroys
// a copy (they go with their scene).
//
// The pool is part of the component that holds it: the scene sets `_prefab`.
template <class T> class ObjectPool {
public:
    void Initialize(int count, Engine::Transform* parent) {
        // Earlier copies are let go, not destroyed: they stay in their scene.
        _active.clear();
        _hidden.clear();
        if (count <= 0) {
            return;
        }
        _active.reserve(static_cast<size_t>(count));
        _hidden.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            if (T* copy = MakeCopy(parent)) {
                copy->GetSceneObject().SetActive(false);
                _hidden.push_back(copy);
            }
        }
    }

    // An active copy; none only when there is no template to copy.
    T* GetOne() {
        T* one = nullptr;
        // A copy destroyed behind the pool's back (its object was removed) is passed over.
        while (one == nullptr && !_hidden.empty()) {
            one = _hidden.back().Get();
            _hidden.pop_back();
        }
        if (one == nullptr) {
            one = MakeCopy(nullptr);
            if (one == nullptr) {
                return nullptr;
            }
        }
        one->GetSceneObject().SetActive(true);
        _active.push_back(one);
        return one;
    }

    // Takes a copy back; where it came from is not checked.
    void Return(T* toRemove) {
        assert(toRemove != nullptr);
        toRemove->GetSceneObject().SetActive(false);
        const Engine::Ref<T> ref(toRemove);
        if (auto it = std::find(_active.begin(), _active.end(), ref); it != _active.end()) {
            _active.erase(it);
        }
        _hidden.push_back(ref);
    }

    int ActiveCount() const { return static_cast<int>(_active.size()); }
    int HiddenCount() const { return static_cast<int>(_hidden.size()); }
    // The copies handed out, in the order they were handed out.
    const std::vector<Engine::Ref<T>>& Active() const { return _active; }

    template <class P> static void ReflectPool(Engine::Fields<P>& f) {
        f.Field("_prefab", &ObjectPool::_prefab);
    }

private:
    T* MakeCopy(Engine::Transform* parent) {
        const T* prefab = _prefab.Get();
        if (prefab == nullptr) {
            Engine::Log::Error("The pool has no template to copy");
            return nullptr;
        }
        Engine::SceneObject& copy =
            Engine::Runtime::Current().Instantiate(prefab->GetSceneObject(), parent);
        return copy.template GetComponent<T>();
    }

    Engine::Ref<T> _prefab;
    // In hand-out order. Vectors, not a linked list: the pool is small, and a handed-out
    // copy then costs no allocation once the pool has grown to its size.
    std::vector<Engine::Ref<T>> _active;
    std::vector<Engine::Ref<T>> _hidden; // a stack: the back is handed out next
};

} // namespace Orvel::Pool
