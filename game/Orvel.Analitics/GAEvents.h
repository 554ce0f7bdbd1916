#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Orvel.Analitics/EventDispatcher.h"

#include <string>

namespace Orvel::Analitics {

// The sink for the game-analytics service: level progressions with their design events,
// and the start and end of each run of the game.
class GAEvents : public Engine::Component, public EventDispatcher::IEventHandler {
public:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnQuit() override;

    void LevelStarted(int levelId) override;
    void LevelFailed(int levelId) override;
    void LevelCompleted(int levelId) override;
    void LogCustom(const std::string& eventId, int value) override;

    static void Reflect(Engine::Fields<GAEvents>&) {}
};

} // namespace Orvel::Analitics
