/*
 * Plays the part of an app-events service whose start-up can succeed, fail or be complete
 * beforehand, as the project file says. The settings are read once, at construction; Init then
 * either finishes at once or leaves a countdown that EndOfFrame runs down. Both ways end in
 * FinishInit, which settles the state and calls back. Activations and events are accepted only
 * while the state is initialised, and accepted events go on to the outbox.
 */
#include "engine/plugins/AnalyticsAppEvents.h"

#include "engine/core/Log.h"
#include "engine/scene/Project.h"

#include <cassert>
#include <limits>

namespace Engine {

namespace {

// The constant exists for its initialiser, which registers the factory during static
// initialisation.
[[maybe_unused]] const bool kSystem =
    RegisterSystemFactory([](Runtime& runtime) -> std::unique_ptr<System> {
        return std::make_unique<AppEventsSdk>(runtime);
    });

std::filesystem::path OutboxOf(const Runtime& runtime) {
    const auto& data = runtime.Config().dataDir;
    // An empty path tells the outbox to write nothing to disk.
    return data.empty() ? std::filesystem::path{} : data / "analytics" / "app-events.jsonl";
}

} // namespace

AppEventsSdk::Settings AppEventsSdk::FromProject(const Project& project) {
    Settings out;
    const Json& raw = project.Raw();
    // A project without the section is valid and gets the defaults.
    if (!raw.is_object() || !raw.contains("analytics")) {
        return out;
    }
    const Json& analytics = raw["analytics"];
    if (!analytics.is_object()) {
        project.FailAt("/analytics", "expected an object");
    }
    // Unknown keys are refused before `appEvents` is looked for, so a misspelt name is reported
    // instead of quietly giving the defaults.
    for (auto it = analytics.begin(); it != analytics.end(); ++it) {
        if (it.key() != "appEvents") {
            project.FailAt("/analytics/" + it.key(),
                           "unknown analytics setting (known: appEvents)");
        }
    }
    if (!analytics.contains("appEvents")) {
        return out;
    }
    const Json& settings = analytics["appEvents"];
    if (!settings.is_object()) {
        project.FailAt("/analytics/appEvents", "expected an object");
    }
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const std::string pointer = "/analytics/appEvents/" + it.key();
        if (it.key() == "initialisation") {
            // A value that is not a string becomes empty text and ends in the same error as an
            // unknown word.
            const std::string how = it->is_string() ? it->get<std::string>() : "";
            if (how == "succeeds") {
                out.initialisation = Initialisation::Succeeds;
            } else if (how == "fails") {
                out.initialisation = Initialisation::Fails;
            } else if (how == "ready") {
                out.initialisation = Initialisation::Ready;
            } else {
                project.FailAt(pointer, "expected \"succeeds\", \"fails\" or \"ready\"");
            }
        } else if (it.key() == "afterFrames") {
            // The type is tested before the value is read, so 2.0 is refused as well as -1; the
            // upper limit keeps the cast to int exact.
            if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
                it->get<std::int64_t>() > std::numeric_limits<int>::max()) {
                project.FailAt(pointer, "expected a whole number of frames, 0 or more");
            }
            out.afterFrames = static_cast<int>(it->get<std::int64_t>());
        } else {
            project.FailAt(pointer,
                           "unknown app-events setting (known: initialisation, afterFrames)");
        }
    }
    return out;
}

// `settings_` is declared before `initialized_`, so it is already filled when the mode is tested
// here. In Ready mode events are accepted even before Init.
AppEventsSdk::AppEventsSdk(Runtime& runtime)
    : outbox_("app-events", OutboxOf(runtime)), settings_(FromProject(runtime.GetProject())),
      initialized_(settings_.initialisation == Initialisation::Ready) {}

AppEventsSdk& AppEventsSdk::Get() {
    auto* sdk = Runtime::Current().GetSystem<AppEventsSdk>();
    assert(sdk != nullptr && "every runtime has the SDK");
    return *sdk;
}

void AppEventsSdk::Init(SingleCallback<> onInit, SingleCallback<bool> onHide) {
    onInit_ = onInit;
    onHide_ = onHide;
    if (settings_.initialisation == Initialisation::Ready) {
        FinishInit();
        return;
    }
    // With `afterFrames` 2 the count goes 2, 1, 0 over two EndOfFrame calls and the second one
    // finishes. Zero must finish here, since EndOfFrame acts only on a positive count.
    framesLeft_ = settings_.afterFrames;
    if (framesLeft_ == 0) {
        FinishInit();
    }
}

void AppEventsSdk::EndOfFrame() {
    if (framesLeft_ > 0 && --framesLeft_ == 0) {
        FinishInit();
    }
}

void AppEventsSdk::FinishInit() {
    // The countdown is cleared and the result stored before the callback runs: the callback can
    // then read the outcome, and a countdown set by an Init called inside it is not wiped.
    framesLeft_ = -1;
    initialized_ = settings_.initialisation != Initialisation::Fails;
    Log::Info(initialized_ ? "app-events: initialised" : "app-events: initialisation failed");
    onInit_.Invoke();
}

void AppEventsSdk::ActivateApp() {
    // After a failed initialisation this stays the path taken, until a later Init succeeds.
    if (!initialized_) {
        Log::Warning("app-events: activate app before initialisation; ignored");
        return;
    }
    ++activations_;
    Log::Info("app-events: activate app");
}

void AppEventsSdk::LogAppEvent(std::string_view name, std::optional<float> valueToSum) {
    if (!initialized_) {
        Log::Warning("app-events: " + std::string(name) + " before initialisation; dropped");
        return;
    }
    outbox_.Send(AnalyticsRecord{"app_event", std::string(name), valueToSum, {}});
}

void AppEventsSdk::NotifyGameShown(bool shown) {
    onHide_.Invoke(shown);
}

} // namespace Engine
