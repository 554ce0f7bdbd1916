#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Orvel.Analitics/EventDispatcher.h"

#include <string>

namespace Orvel::Analitics {

// The sink for the social-network app-events service. Registers with the dispatcher once
// its SDK is up; until then (or for good, when initialisation fails) it hears no reports.
// Its SDK's hide callback pauses the game while it is hidden.
class FBManager : public Engine::Component, public EventDispatcher::IEventHandler {
public:
    void OnCreate() override;

    void LevelStarted(int levelId) override;
    void LevelFailed(int levelId) override;
    void LevelCompleted(int levelId) override;
    void LogCustom(const std::string& eventId, int param1) override;
    void OnLevelAchieved(int levelId);

    static void Reflect(Engine::Fields<FBManager>&) {}

private:
    void InitCallback();
    void OnHideUnity(bool isGameShown);
};

} // namespace Orvel::Analitics
