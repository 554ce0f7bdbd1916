#include "game/Orvel.Analitics/EventDispatcher.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"

#include <algorithm>
#include <fmt/format.h>

namespace Orvel::Analitics {

namespace {
[[maybe_unused]] const bool kReset = Engine::RegisterStaticReset(&EventDispatcher::ResetStatics);

// How a sink reads in the log: a component as "Object (Type)".
std::string TextOf(EventDispatcher::IEventHandler& handler) {
    if (auto* c = dynamic_cast<Engine::Component*>(&handler)) {
        const std::string_view type = c->TypeName();
        return type.empty() ? c->GetSceneObject().Name()
                            : fmt::format("{} ({})", c->GetSceneObject().Name(), type);
    }
    return "an event handler";
}
} // namespace

void EventDispatcher::ResetStatics() {
    _handlerList.clear();
    _fanOuts = 0;
}

void EventDispatcher::RegisterIventHandler(IEventHandler& handler) {
    Entry entry{&handler, {}, false};
    if (auto* object = dynamic_cast<Engine::Object*>(&handler)) {
        entry.object = object->GetHandle();
        entry.isObject = true;
    }
    // Sinks that are gone can never be reached again; drop them while the list changes,
    // unless a report is walking it.
    if (_fanOuts == 0) {
        std::erase_if(_handlerList, [](const Entry& e) { return !e.Alive(); });
    }
    const bool known = std::any_of(_handlerList.begin(), _handlerList.end(), [&](const Entry& e) {
        return e.handler == entry.handler && e.object == entry.object;
    });
    if (known) {
        Engine::Log::Warning("Analitics already contains this handler: " + TextOf(handler));
        return;
    }
    _handlerList.push_back(entry);
}

int EventDispatcher::HandlerCount() {
    return static_cast<int>(std::count_if(_handlerList.begin(), _handlerList.end(),
                                          [](const Entry& e) { return e.Alive(); }));
}

template <class F> void EventDispatcher::FanOut(F&& call) {
    // By index over the sinks there when the report began: a sink may register another.
    struct Walk {
        Walk() { ++_fanOuts; }
        ~Walk() { --_fanOuts; } // also when a sink throws
    } walk;
    const size_t n = _handlerList.size();
    for (size_t i = 0; i < n; ++i) {
        const Entry entry = _handlerList[i];
        if (entry.Alive()) {
            call(*entry.handler);
        }
    }
}

void EventDispatcher::OnLevelStarted(int levelId) {
    FanOut([levelId](IEventHandler& h) { h.LevelStarted(levelId); });
}

void EventDispatcher::OnLevelFailed(int levelId) {
    FanOut([levelId](IEventHandler& h) { h.LevelFailed(levelId); });
}

void EventDispatcher::OnLevelCompleted(int levelId) {
    FanOut([levelId](IEventHandler& h) { h.LevelCompleted(levelId); });
}

void EventDispatcher::CustomEvent(const std::string& eventId, int value) {
    FanOut([&eventId, value](IEventHandler& h) { h.LogCustom(eventId, value); });
}

} // namespace Orvel::Analitics
