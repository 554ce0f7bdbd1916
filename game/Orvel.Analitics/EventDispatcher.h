#pragma once

#include "engine/core/Object.h"

#include <string>
#include <vector>

namespace Orvel::Analitics {

// Fans every analytics report out to the registered sinks, in the order they registered.
// Static, and lives as long as the process; nothing unregisters.
class EventDispatcher {
public:
    class IEventHandler {
    public:
        virtual ~IEventHandler() = default;
        virtual void LevelStarted(int levelId) = 0;
        virtual void LevelFailed(int levelId) = 0;
        virtual void LevelCompleted(int levelId) = 0;
        virtual void LogCustom(const std::string& eventId, int value) = 0;
    };

    // A sink already in the list is not added again: the warning names it.
    static void RegisterIventHandler(IEventHandler& handler);

    // A sink that throws ends the fan-out: the sinks after it do not hear that report, and
    // the exception goes on to the caller.
    static void OnLevelStarted(int levelId);
    static void OnLevelFailed(int levelId);
    static void OnLevelCompleted(int levelId);
    static void CustomEvent(const std::string& eventId, int value);

    // Sinks that can still be reached.
    static int HandlerCount();
    static void ResetStatics();

private:
    // A sink that is an engine object is reached only while it exists: its scene may go
    // before the process does, and a report must never reach a destroyed sink.
    struct Entry {
        IEventHandler* handler = nullptr;
        Engine::Handle object;
        bool isObject = false;
        bool Alive() const { return !isObject || Engine::detail::Resolve(object) != nullptr; }
    };
    template <class F> static void FanOut(F&& call);

    static inline std::vector<Entry> _handlerList;
    static inline int _fanOuts = 0; // fan-outs under way: the list may grow, never shrink
};

} // namespace Orvel::Analitics
