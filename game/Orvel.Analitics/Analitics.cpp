/*
 * Subscribes to the hub's start, failure and completion events on creation. Each handler gives
 * Report a label for the log and a lambda that calls the matching dispatcher function; Report
 * supplies the current level id and keeps a sink's exception from travelling back into the hub.
 */
#include "game/Orvel.Analitics/Analitics.h"

#include "engine/core/Log.h"
#include "game/Orvel.Analitics/EventDispatcher.h"
#include "game/Shared/LevelInfo.h"

#include <exception>

ENGINE_REGISTER_COMPONENT(
    Analitics, "Analitics",
    "Passes level starts, failures and completions on to the analytics sinks.")

using Orvel::Analitics::EventDispatcher;

// Does not go through Report, so an exception from a sink reaches the caller.
void Analitics::LogAppEvent(const std::string& eventId, int param1) {
    EventDispatcher::CustomEvent(eventId, param1);
}

void Analitics::OnCreate() {
    Shared::LevelInfo::LevelStartEvent.Subscribe<&Analitics::OnLevelStart>(this);
    Shared::LevelInfo::LevelFailedEvent.Subscribe<&Analitics::LevelFailed>(this);
    Shared::LevelInfo::LevelCompletedEvent.Subscribe<&Analitics::LevelCompleted>(this);
}

template <class F> void Analitics::Report(const char* what, F&& report) {
    // A sink that throws has ended the fan-out; the failure stops here, so the hub's other
    // listeners still hear the level event and the game goes on.
    try {
        // The id is read here, when the event arrives, and inside the try, so a failure to read it
        // is logged in the same way.
        report(Shared::LevelInfo::LevelId());
    } catch (const std::exception& e) {
        Engine::Log::Error(
            std::string("Analitics: reporting ") + what + " failed in a sink: " + e.what(), this);
    }
}

void Analitics::OnLevelStart() {
    Report("the level start", [](int id) { EventDispatcher::OnLevelStarted(id); });
}

void Analitics::LevelFailed() {
    Report("the level failure", [](int id) { EventDispatcher::OnLevelFailed(id); });
}

void Analitics::LevelCompleted() {
    Report("the level completion", [](int id) { EventDispatcher::OnLevelCompleted(id); });
}
