#pragma once

#include "engine/core/Object.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace Engine {

namespace detail {
template <class... Args> struct CallbackEntry {
    using Thunk = void (*)(void*, Args...);
    Handle target;          // liveness of the subscriber; none for free functions
    bool hasTarget = false; // false for free functions and plain objects
    void* object = nullptr; // the subscriber
    Thunk thunk = nullptr;  // one per (type, member function): the identity of the method

    bool Alive() const { return !hasTarget || Resolve(target) != nullptr; }
    bool Same(const CallbackEntry& other) const {
        return object == other.object && thunk == other.thunk;
    }
    void Call(Args... args) const { thunk(object, args...); }

    template <auto Method, class T> static CallbackEntry Make(T* subscriber) {
        CallbackEntry e;
        e.object = static_cast<void*>(subscriber);
        e.thunk = [](void* o, Args... args) { (static_cast<T*>(o)->*Method)(args...); };
        if constexpr (std::is_base_of_v<Object, T>) {
            e.target = subscriber->GetHandle();
            e.hasTarget = true;
        }
        return e;
    }
    template <auto Function> static CallbackEntry MakeFree() {
        CallbackEntry e;
        e.thunk = [](void*, Args... args) { Function(args...); };
        return e;
    }
};
} // namespace detail

// A multicast list of callbacks. Subscribe and unsubscribe go by identity (subscriber and
// member function); duplicates are allowed and one unsubscribe removes one entry. Every
// change installs a new list, and a raise walks the list as it stood when the raise began,
// so subscribers added during a raise are first called at the next one and subscribers
// removed during a raise are still called. A raise allocates nothing. An entry whose
// subscriber no longer exists is never called (and is dropped at the next change).
template <class... Args> class CallbackList {
    using Entry = detail::CallbackEntry<Args...>;
    using List = std::vector<Entry>;

public:
    template <auto Method, class T> void Subscribe(T* subscriber) {
        Add(Entry::template Make<Method>(subscriber));
    }
    template <auto Method, class T> void Unsubscribe(T* subscriber) {
        Remove(Entry::template Make<Method>(subscriber));
    }
    template <auto Function> void Subscribe() { Add(Entry::template MakeFree<Function>()); }
    template <auto Function> void Unsubscribe() { Remove(Entry::template MakeFree<Function>()); }

    void Raise(Args... args) const {
        const std::shared_ptr<const List> snapshot = list_;
        if (!snapshot) {
            return;
        }
        for (const Entry& entry : *snapshot) {
            if (entry.Alive()) {
                entry.Call(args...);
            }
        }
    }

    // Entries whose subscriber is alive.
    int Count() const {
        int n = 0;
        if (list_) {
            for (const Entry& e : *list_) {
                n += e.Alive() ? 1 : 0;
            }
        }
        return n;
    }
    template <auto Method, class T> int CountOf(T* subscriber) const {
        const Entry probe = Entry::template Make<Method>(subscriber);
        int n = 0;
        if (list_) {
            for (const Entry& e : *list_) {
                n += e.Same(probe) && e.Alive() ? 1 : 0;
            }
        }
        return n;
    }
    void Clear() { list_.reset(); }

private:
    void Add(const Entry& entry) {
        auto next = std::make_shared<List>();
        if (list_) {
            next->reserve(list_->size() + 1);
            for (const Entry& e : *list_) {
                if (e.Alive()) {
                    next->push_back(e);
                }
            }
        }
        next->push_back(entry);
        list_ = std::move(next);
    }
    void Remove(const Entry& entry) {
        // Removing what is not there changes nothing and must cost nothing: some
        // subscribers unsubscribe every idle frame.
        if (!list_ || std::none_of(list_->begin(), list_->end(),
                                   [&](const Entry& e) { return e.Same(entry); })) {
            return;
        }
        auto next = std::make_shared<List>();
        next->reserve(list_->size());
        bool removed = false;
        for (const Entry& e : *list_) {
            if (!removed && e.Same(entry)) {
                removed = true;
                continue;
            }
            if (e.Alive()) {
                next->push_back(e);
            }
        }
        if (removed) {
            list_ = std::move(next);
        }
    }

    std::shared_ptr<const List> list_;
};

// Exactly one callback, replaced and never combined. It starts as a callback that does
// nothing, so invoking it needs no test.
template <class... Args> class SingleCallback {
    using Entry = detail::CallbackEntry<Args...>;

public:
    SingleCallback() { Clear(); }
    template <auto Method, class T> void Set(T* subscriber) {
        entry_ = Entry::template Make<Method>(subscriber);
    }
    template <auto Function> void Set() { entry_ = Entry::template MakeFree<Function>(); }
    void Clear() { entry_ = Entry::template MakeFree<&Nothing>(); }
    bool IsNothing() const { return entry_.thunk == Entry::template MakeFree<&Nothing>().thunk; }
    void Invoke(Args... args) const {
        if (entry_.Alive()) {
            entry_.Call(args...);
        }
    }

private:
    static void Nothing(Args...) {}
    Entry entry_;
};

// A callback that does nothing: the first entry of per-step lists that must never be empty.
template <class... Args> void DoNothing(Args...) {}

} // namespace Engine

namespace Engine {

// A callback list that anyone may subscribe to but only `Owner` may raise.
template <class Owner, class... Args> class Event {
public:
    template <auto Method, class T> void Subscribe(T* subscriber) {
        list_.template Subscribe<Method>(subscriber);
    }
    template <auto Method, class T> void Unsubscribe(T* subscriber) {
        list_.template Unsubscribe<Method>(subscriber);
    }
    template <auto Function> void Subscribe() { list_.template Subscribe<Function>(); }
    template <auto Function> void Unsubscribe() { list_.template Unsubscribe<Function>(); }
    int Count() const { return list_.Count(); }
    template <auto Method, class T> int CountOf(T* subscriber) const {
        return list_.template CountOf<Method>(subscriber);
    }

private:
    friend Owner;
    void Raise(Args... args) const { list_.Raise(args...); }
    void Clear() { list_.Clear(); }
    CallbackList<Args...> list_;
};

} // namespace Engine
