/*
 * Passes the dispatcher's reports on to the app-events SDK, with the level id as the event's
 * value. If the SDK is already up, OnCreate activates it and registers the sink at once; otherwise
 * it starts the initialisation, and InitCallback does both after success. The level methods all go
 * through LogCustom, which checks the SDK's state on each call.
 */
#include "game/Orvel.Analitics/FBManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/plugins/AnalyticsAppEvents.h"

namespace Orvel::Analitics {

ENGINE_REGISTER_COMPONENT(FBManager, "Orvel.Analitics.FBManager",
                          "The app-events sink; pauses the game while the app is hidden.")

void FBManager::OnCreate() {
    auto& sdk = Engine::AppEventsSdk::Get();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
        EventDispatcher::RegisterIventHandler(*this);
        return;
    }
    Engine::SingleCallback<> onInit;
    onInit.Set<&FBManager::InitCallback>(this);
    Engine::SingleCallback<bool> onHide;
    onHide.Set<&FBManager::OnHideUnity>(this);
    sdk.Init(onInit, onHide);
}

void FBManager::InitCallback() {
    auto& sdk = Engine::AppEventsSdk::Get();
    // The callback alone does not mean success, so the state is asked for before registering.
    if (sdk.IsInitialized()) {
        EventDispatcher::RegisterIventHandler(*this);
        sdk.ActivateApp();
        sdk.LogAppEvent("fb_mobile_activate_app", std::nullopt);
    } else {
        Engine::Log::Info("FBManager: failed to initialise the app-events SDK", this);
    }
}

void FBManager::OnHideUnity(bool isGameShown) {
    // Showing the game sets the scale to 1, whatever it was before hiding.
    Engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void FBManager::LogCustom(const std::string& eventId, int param1) {
    auto& sdk = Engine::AppEventsSdk::Get();
    if (!sdk.IsInitialized()) {
        Engine::Log::Warning("FBManager does not initialized! Can't add " + eventId + " event.",
                             this);
        return;
    }
    // A float holds whole numbers exactly up to 16777216; larger values may be rounded.
    sdk.LogAppEvent(eventId, static_cast<float>(param1));
}

void FBManager::LevelStarted(int levelId) {
    LogCustom("lvl_start", levelId);
}

void FBManager::LevelFailed(int levelId) {
    LogCustom("lvl_fail", levelId);
}

void FBManager::LevelCompleted(int levelId) {
    LogCustom("lvl_end", levelId);
}

// Not part of IEventHandler, so the dispatcher's fan-out does not call it.
void FBManager::OnLevelAchieved(int levelId) {
    LogCustom("fb_mobile_level_achieved", levelId);
}

} // namespace Orvel::Analitics
