#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <string>

// The bridge from the level hub to the analytics dispatcher: every level start, failure
// and completion goes on with the level id of that moment. Sits on an object that lives
// for the whole process and stays subscribed to the hub.
class Analitics : public Engine::Component {
public:
    // A free-form event for every sink.
    static void LogAppEvent(const std::string& eventId, int param1);

    void OnCreate() override;

    static void Reflect(Engine::Fields<Analitics>&) {}

private:
    void OnLevelStart();
    void LevelFailed();
    void LevelCompleted();
    template <class F> void Report(const char* what, F&& report);
};
