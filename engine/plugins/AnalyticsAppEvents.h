#pragma once

#include "engine/core/Callback.h"
#include "engine/plugins/AnalyticsOutbox.h"
#include "engine/runtime/Runtime.h"

#include <optional>
#include <string_view>

namespace Engine {

// Stand-in for a social-network app-events SDK. Its events go to the outbox
// analytics/app-events.jsonl in the data folder. How initialisation goes is set in
// content/project.json, so each way a game can meet the SDK can be played:
//   "analytics": {"appEvents": {"initialisation": "succeeds", "afterFrames": 0}}
// "initialisation" is "succeeds" (the default), "fails", or "ready" (the platform brought
// the SDK up before the game started); "afterFrames" N ≥ 0 delays the end of Init to the
// end of the N-th frame that ends after the call (0: Init finishes inside the call).
class AppEventsSdk final : public System {
public:
    enum class Initialisation { Succeeds, Fails, Ready };

    struct Settings {
        Initialisation initialisation = Initialisation::Succeeds;
        int afterFrames = 0;
    };
    // The project's "analytics" section; a bad one throws ContentException.
    static Settings FromProject(const Project& project);

    explicit AppEventsSdk(Runtime& runtime);
    // The current runtime's SDK.
    static AppEventsSdk& Get();

    bool IsInitialized() const { return initialized_; }
    // `onInit` is called once initialisation has finished, successfully or not; `onHide`
    // whenever the platform hides (false) or shows (true) the game. A second Init replaces
    // the callbacks and starts over, as the real SDKs do.
    void Init(SingleCallback<> onInit, SingleCallback<bool> onHide);
    // Tells the service the app is in use. Logged and counted, not an event of the outbox.
    void ActivateApp();
    // An app event with an optional value to sum (and no parameters: the game has none).
    void LogAppEvent(std::string_view name, std::optional<float> valueToSum);
    // The host's part: the window lost (false) or regained (true) the focus.
    void NotifyGameShown(bool shown);

    int ActivationCount() const { return activations_; }
    Initialisation Mode() const { return settings_.initialisation; }
    const std::filesystem::path& OutboxFile() const { return outbox_.File(); }

    void EndOfFrame() override;

private:
    void FinishInit();

    AnalyticsOutbox outbox_;
    Settings settings_;
    int framesLeft_ = -1; // frames until a pending Init finishes; -1: none pending
    bool initialized_ = false;
    int activations_ = 0;
    SingleCallback<> onInit_;
    SingleCallback<bool> onHide_;
};

} // namespace Engine
