#pragma once

#include "engine/core/Object.h"

#include <algorithm>
#include <cassert>
#include <type_traits>
#include <vector>

namespace Engine {

namespace detail {
template <class... Args> struct CallbackEntry {
    using Thunk = void (*)(void*, Args...);
    void* object = nullptr; // the subscriber
    Thunk thunk = nullptr;  // one per (type, member function): the identity of the method
    // The subscriber's liveness; always live for free functions and plain objects.
    Handle target = kAlwaysLive;

    bool Alive() const { return IsLive(target); }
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
// member function); duplicates are allowed and one unsubscribe removes one entry. A raise
// walks the list as it stood when the raise began, so subscribers added during a raise are
// first called at the next one and subscribers removed during a raise are still called. An
// entry whose subscriber no longer exists is never called, even when it went during the
// raise. A raise allocates nothing.
//
// Changes outside a raise edit the list in place. A change during a raise leaves the walked
// entries alone and edits a copy, which becomes the list; the walked ones are freed when
// the last raise in progress ends. Dead entries are dropped when the list would grow.
template <class... Args> class CallbackList {
    using Entry = detail::CallbackEntry<Args...>;
    using List = std::vector<Entry>;

public:
    CallbackList() = default;
    // A copy has the same entries; the walks of raises in progress are the original's own.
    CallbackList(const CallbackList& other) : entries_(other.entries_) {}
    CallbackList& operator=(const CallbackList& other) {
        if (this != &other) {
            Detach();
            entries_ = other.entries_;
        }
        return *this;
    }
    ~CallbackList() { assert(raising_ == 0 && "a callback list destroyed during its own raise"); }

    template <auto Method, class T> void Subscribe(T* subscriber) {
        Add(Entry::template Make<Method>(subscriber));
    }
    template <auto Method, class T> void Unsubscribe(T* subscriber) {
        Remove(Entry::template Make<Method>(subscriber));
    }
    template <auto Function> void Subscribe() { Add(Entry::template MakeFree<Function>()); }
    template <auto Function> void Unsubscribe() { Remove(Entry::template MakeFree<Function>()); }

    void Raise(Args... args) const {
        const Entry* it = entries_.data();
        const Entry* const end = it + entries_.size();
        if (it == end) {
            return;
        }
        const RaiseScope scope(*this);
        for (; it != end; ++it) {
            if (it->Alive()) {
                it->Call(args...);
            }
        }
    }

    // Entries whose subscriber is alive.
    int Count() const {
        int n = 0;
        for (const Entry& e : entries_) {
            n += e.Alive() ? 1 : 0;
        }
        return n;
    }
    template <auto Method, class T> int CountOf(T* subscriber) const {
        const Entry probe = Entry::template Make<Method>(subscriber);
        int n = 0;
        for (const Entry& e : entries_) {
            n += e.Same(probe) && e.Alive() ? 1 : 0;
        }
        return n;
    }
    void Clear() {
        Detach();
        List().swap(entries_);
    }

private:
    struct RaiseScope {
        explicit RaiseScope(const CallbackList& l) : list(l) { ++list.raising_; }
        ~RaiseScope() {
            if (--list.raising_ == kDetached) {
                list.walked_.clear();
                list.raising_ = 0;
            }
        }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;
        const CallbackList& list;
    };

    // Before a change: while a raise walks the entries, the change goes to a copy.
    void Detach() {
        if (raising_ != 0) {
            walked_.push_back(std::move(entries_));
            entries_ = walked_.back();
            raising_ |= kDetached;
        }
    }
    void Add(const Entry& entry) {
        Detach();
        if (entries_.size() == entries_.capacity()) {
            std::erase_if(entries_, [](const Entry& e) { return !e.Alive(); });
        }
        entries_.push_back(entry);
    }
    void Remove(const Entry& entry) {
        // Removing what is not there changes nothing and must cost nothing: some
        // subscribers unsubscribe every idle frame.
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.Same(entry); });
        if (it == entries_.end()) {
            return;
        }
        const auto at = it - entries_.begin();
        Detach();
        entries_.erase(entries_.begin() + at);
    }

    List entries_;
    // The raises in progress, and kDetached once a change during them made a copy: the end
    // of the last raise then needs one comparison to know whether it has walked entries
    // to free.
    static constexpr unsigned kDetached = 1u << 31;
    mutable unsigned raising_ = 0;
    mutable std::vector<List> walked_; // entries still walked by a raise in progress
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
