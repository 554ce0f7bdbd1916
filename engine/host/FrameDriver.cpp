#include "engine/host/FrameDriver.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/host/AppFocus.h"
#include "engine/host/PointerInput.h"
#include "engine/host/SaveScene.h"
#include "engine/host/Sound.h"
#include "engine/input/Input.h"
#include "engine/plugins/AnalyticsAppEvents.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/ImmediateGui.h"

#include <algorithm>
#include <memory>

namespace Engine {

FrameDriver::FrameDriver(Runtime& runtime, Platform& platform, Presenter* presenter,
                         const HostOptions& options, std::optional<SimulatedInput::Kind> pointer)
    : runtime_(runtime), platform_(platform), presenter_(presenter), options_(options),
      // Headless nothing reads the player's display choices, and a hand-edited value
      // should not be warned about there.
      settings_(presenter != nullptr ? PlayerSettings::Load(runtime.Store()) : PlayerSettings{}),
      restarts_(options.restartLevel, options.restartFrames) {
    if (auto* system = runtime.GetSystem<InputSystem>(); system && pointer) {
        auto device = std::make_unique<PointerInput>(*pointer);
        pointer_ = device.get();
        system->SetDevice(std::move(device));
    }
}

bool FrameDriver::Start() {
    platform_.ApplyDisplaySettings(settings_);
    Sound::SetVolume(settings_.EffectiveVolume());
    started_ = runtime_.LoadSceneNow(0);
    if (!started_) {
        exitCode_ = 1;
    }
    if (const auto now = platform_.Seconds()) {
        last_ = *now;
    }
    return started_;
}

Letterbox FrameDriver::PictureInPoints() const {
    return Letterbox::Fit(runtime_.ScreenSize(), platform_.SizeInPoints());
}

int FrameDriver::FramesPerSecond() const {
    return settings_.FramesPerSecond(Time::TargetFrameRate());
}

void FrameDriver::Pause() {
    if (menu_.IsOpen()) {
        return;
    }
    menu_.Open();
    pausedDraws_ = kSettleFrames;
    // Nothing plays on under the menu, the running loop included.
    Sound::SetPaused(true);
    if (pointer_ != nullptr) {
        pointer_->ReleaseAll();
    }
}

void FrameDriver::SetFocus(bool focused) {
    // A minimise comes with a focus loss, a restore with a gain: only changes count.
    if (focused != AppFocus::Focused()) {
        AppFocus::Set(focused);
        // As a phone hides and shows an app: the app-events SDK tells the game.
        AppEventsSdk::Get().NotifyGameShown(focused);
    }
}

void FrameDriver::Act(PauseMenu::Choice choice) {
    switch (choice) {
    case PauseMenu::Choice::Resume:
        menu_.Close();
        resumed_ = true;
        Sound::SetPaused(false);
        break;
    case PauseMenu::Choice::Restart:
        menu_.Close();
        resumed_ = true;
        Sound::SetPaused(false);
        restarts_.Now(runtime_);
        break;
    case PauseMenu::Choice::Quit:
        runtime_.RequestQuit();
        break;
    case PauseMenu::Choice::SettingsChanged:
        ApplySettings();
        break;
    case PauseMenu::Choice::None:
        break;
    }
}

void FrameDriver::ApplySettings() {
    settings_.Save(runtime_.Store());
    platform_.ApplyDisplaySettings(settings_);
    Sound::SetVolume(settings_.EffectiveVolume());
}

void FrameDriver::OnEvent(const HostEvent& event) {
    switch (event.kind) {
    case HostEvent::Kind::Quit:
        runtime_.RequestQuit();
        return;
    case HostEvent::Kind::Escape:
        if (menu_.IsOpen()) {
            Act(menu_.Back());
        } else {
            Pause();
        }
        return;
    case HostEvent::Kind::DebugShapes:
        if (presenter_ != nullptr) {
            presenter_->ToggleDebugShapes();
        }
        return;
    case HostEvent::Kind::FrameRateBox:
        Gui::OverlayToggled().Raise();
        return;
    case HostEvent::Kind::Reload:
        reloadWhy_ = "F5";
        return;
    case HostEvent::Kind::Hidden:
        // The player looked away: nothing may go on behind their back, and coming back
        // shows the menu rather than a game already running. A designer watching for their
        // edits looks away on purpose.
        SetFocus(false);
        if (!options_.watch) {
            Pause();
        }
        return;
    case HostEvent::Kind::Shown:
        SetFocus(true);
        return;
    case HostEvent::Kind::FullscreenLeft:
    case HostEvent::Kind::FullscreenEntered:
        // Saved now, so that the next start opens the window as the player last had it;
        // the store writes it (the whole file) at the end of this frame, paused or not.
        // Applied too, so that the host's idea of the mode matches the window's.
        if (const bool on = event.kind == HostEvent::Kind::FullscreenEntered;
            settings_.fullscreen != on) {
            settings_.fullscreen = on;
            Log::Info(std::string(on ? "Fullscreen entered" : "Fullscreen left") +
                      " outside the game: the setting follows");
            ApplySettings();
        }
        return;
    case HostEvent::Kind::PointerDown:
    case HostEvent::Kind::PointerMove:
    case HostEvent::Kind::PointerUp:
        break;
    }
    // The game hears no input while it is paused.
    if (pointer_ == nullptr || menu_.IsOpen()) {
        return;
    }
    if (event.kind == HostEvent::Kind::PointerDown) {
        pointer_->Down(event.at, event.finger, PictureInPoints());
    } else if (event.kind == HostEvent::Kind::PointerMove) {
        pointer_->Move(event.at, event.finger, PictureInPoints());
    } else {
        pointer_->Up(event.finger);
    }
}

void FrameDriver::RunGameFrame() {
    const auto played = static_cast<size_t>(Time::FrameCount());
    if (played < options_.frameSeconds.size()) {
        runtime_.RunFrame(options_.frameSeconds[played]);
    } else if (options_.script && options_.script->frameSeconds > 0) {
        runtime_.RunFrame(options_.script->frameSeconds);
    } else if (platform_.Seconds()) {
        runtime_.RunFrame(frameSeconds_);
    } else {
        runtime_.RunFrame();
    }
    if (const auto& error = runtime_.LastContentError()) {
        if (options_.watch) {
            // A restart read the file being edited: the level that was playing plays on.
            ShowNotice(error->Describe());
        } else {
            exitCode_ = 1;
        }
    }
}

void FrameDriver::ContentChanged(const std::string& file) {
    const int index = runtime_.ActiveSceneIndex();
    const auto& list = runtime_.GetProject().BuildList();
    const bool scene = index >= 0 && index < static_cast<int>(list.size()) &&
                       list[static_cast<size_t>(index)].file.generic_string() == file;
    // Prefabs are not followed to the scenes using them: any of them may be in this one.
    if (scene || file.rfind("prefabs/", 0) == 0) {
        reloadWhy_ = file + " changed";
    }
}

void FrameDriver::Reload() {
    const std::string why = std::move(reloadWhy_);
    reloadWhy_.clear();
    if (runtime_.ActiveSceneIndex() <= 0) {
        // The bootstrap scene only starts the game; reading it again would start it twice.
        return;
    }
    // Built once aside first, so that a bad file leaves the level playing untouched.
    const int index = runtime_.ActiveSceneIndex();
    const auto& entry = runtime_.GetProject().BuildList()[static_cast<size_t>(index)];
    try {
        SceneFiles::Load(runtime_.GetProject(), entry.file, entry.name, index);
    } catch (const ContentException& e) {
        Log::Error("Not reloaded (" + why +
                   "); the last good level plays on: " + e.Error().Describe());
        ShowNotice(e.Error().Describe());
        return;
    }
    // Should the file change again in between, the load fails as a restart would, and the
    // game frame shows it.
    if (runtime_.LoadSceneNow(index)) {
        Log::Info("Reloaded " + runtime_.ActiveSceneName() + " (" + why + ")");
        ShowNotice("");
    }
}

void FrameDriver::ShowNotice(const std::string& text) {
    if (text == notice_) {
        return;
    }
    notice_ = text;
    if (presenter_ != nullptr) {
        presenter_->SetNotice(notice_);
    }
}

void FrameDriver::Save(const std::filesystem::path& file) {
    if (presenter_ == nullptr || !presenter_->SaveScreenshot(file)) {
        Log::Error("Cannot write the screenshot " + file.string());
        exitCode_ = 1;
    }
}

bool FrameDriver::ScreenshotDue() const {
    if (options_.screenshot && frame_ == options_.screenshotFrame) {
        return true;
    }
    if (!options_.script) {
        return false;
    }
    const auto& steps = options_.script->steps;
    for (size_t i = nextStep_; i < steps.size() && steps[i].frame <= frame_; ++i) {
        if (steps[i].action == WindowScript::Action::Screenshot) {
            return true;
        }
    }
    return false;
}

bool FrameDriver::DrawPaused() {
    if (platform_.HadEvents()) {
        pausedDraws_ = kSettleFrames;
    }
    // A picture saved must be one drawn this frame: a shown buffer is not kept.
    if (pausedDraws_ == 0 && !ScreenshotDue()) {
        return false;
    }
    pausedDraws_ = std::max(pausedDraws_ - 1, 0);
    const PauseMenu::Choice choice = presenter_->DrawPaused(menu_, settings_);
    // The components' overlay (the F2 box) over the menu; it only draws.
    runtime_.RunGui();
    Act(choice);
    return true;
}

bool FrameDriver::Frame() {
    if (!started_ || stopped_ || exitCode_ != 0 ||
        (options_.frames > 0 && frame_ >= options_.frames)) {
        return false;
    }
    if (options_.stopSignal != nullptr && *options_.stopSignal != 0) {
        stopped_ = true;
        Log::Info("Stopped by signal " + std::to_string(*options_.stopSignal) + " after " +
                  std::to_string(Time::FrameCount()) + " frames");
        return false;
    }
    if (const auto now = platform_.Seconds(); now && frame_ > 0) {
        // The previous frame's length, its waiting included.
        frameSeconds_ = *now - last_;
        last_ = *now;
    }
    static const std::vector<WindowScript::Step> noSteps;
    const auto& steps = options_.script ? options_.script->steps : noSteps;
    for (size_t i = nextStep_; i < steps.size() && steps[i].frame <= frame_; ++i) {
        platform_.Perform(steps[i]);
    }
    platform_.PollEvents(*this);
    if (!menu_.IsOpen()) {
        // Where a recorded run's menu restart took effect: before the game frame.
        restarts_.ReplayDue(runtime_);
    }
    if (runtime_.QuitRequested()) {
        return false;
    }
    if (resumed_) {
        // The time spent in the menu is no game time.
        if (const auto now = platform_.Seconds()) {
            last_ = *now;
        }
        frameSeconds_ = 1.0 / 60.0;
        resumed_ = false;
    }
    bool drawn = true;
    if (!reloadWhy_.empty()) {
        Reload();
    }
    if (!menu_.IsOpen()) {
        RunGameFrame();
    } else if (presenter_ != nullptr) {
        drawn = DrawPaused();
        // The runtime flushes at the end of its frames; none run while paused.
        runtime_.Store().FlushIfDirty();
    }
    if (presenter_ != nullptr && drawn) {
        presenter_->RenderOverlay();
    }
    if (options_.screenshot && frame_ == options_.screenshotFrame) {
        Save(*options_.screenshot);
        screenshotTaken_ = true;
    }
    for (; nextStep_ < steps.size() && steps[nextStep_].frame <= frame_; ++nextStep_) {
        if (steps[nextStep_].action == WindowScript::Action::Screenshot) {
            Save(steps[nextStep_].file);
        }
    }
    if (drawn) {
        platform_.Present();
    }
    ++frame_;
    return exitCode_ == 0 && (options_.frames <= 0 || frame_ < options_.frames);
}

int FrameDriver::Finish() {
    if (!started_) {
        return exitCode_;
    }
    runtime_.Quit();
    if (options_.screenshot && !screenshotTaken_ && exitCode_ == 0) {
        Log::Error("No screenshot: the run ended after " + std::to_string(frame_) +
                   " frames, before frame " + std::to_string(options_.screenshotFrame));
        exitCode_ = 1;
    }
    // A window script's screenshot the run never reached is a failure, as --screenshot's is.
    if (options_.script && exitCode_ == 0) {
        const auto& steps = options_.script->steps;
        for (size_t i = nextStep_; i < steps.size(); ++i) {
            if (steps[i].action == WindowScript::Action::Screenshot) {
                Log::Error("No screenshot " + steps[i].file.string() + ": the run ended after " +
                           std::to_string(frame_) + " frames, before the window script's frame " +
                           std::to_string(steps[i].frame));
                exitCode_ = 1;
                break;
            }
        }
    }
    // After a failed run the active scene is not the one the run was meant to leave.
    if (exitCode_ == 0 && options_.saveScene && !SaveActiveScene(runtime_, *options_.saveScene)) {
        exitCode_ = 1;
    }
    return exitCode_;
}

} // namespace Engine
