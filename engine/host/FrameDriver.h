#pragma once

#include "engine/host/Letterbox.h"
#include "engine/host/LevelRestart.h"
#include "engine/host/PauseMenu.h"
#include "engine/host/Platform.h"
#include "engine/host/PlayerSettings.h"
#include "engine/host/WindowScript.h"
#include "engine/input/SimulatedInput.h"
#include "engine/runtime/Runtime.h"

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class PointerInput;

// What a run is asked to do, whatever the host.
struct HostOptions {
    // Frames shown (paused ones too); 0: until the window is closed or the game quits.
    int frames = 0;
    // Save a frame as a PNG: the file, and the frame number (counted from 0).
    std::optional<std::filesystem::path> screenshot;
    int screenshotFrame = 0;
    // Write the active scene at the end.
    std::optional<std::filesystem::path> saveScene;
    // Things that happen to the window (keys, focus, resizing, the mouse, screenshots).
    std::optional<WindowScript> script;
    // Game frame i (paused frames do not count) lasts frameSeconds[i], as a recorded run
    // had it; the frames after them are measured (1 / target frame rate without a clock).
    std::vector<double> frameSeconds;
    // The pause menu's "Restart level"; without one the active scene is loaded again.
    RestartLevelCall restartLevel;
    // A recorded run's menu restarts, carried out before these game frames, in order.
    std::vector<int> restartFrames;
    // Live reload: the host reports changed content files (`ContentChanged`), F5 asks for
    // a reload, and a level that does not load is shown as an error over the last good one
    // instead of ending the run. Losing focus does not pause, so an edit made in another
    // window is seen at once.
    bool watch = false;
    // Set (by a signal handler) to a signal's number, it ends the run after the frame in
    // progress, as the run ends after its last frame: the quit calls, the checks, the scene
    // written. None: only the run's own end.
    const volatile std::sig_atomic_t* stopSignal = nullptr;
};

// The part of every host that is not the host's own: one frame shown at a time, pausing
// and focus, the pause menu's choices and the player's settings, the pointer mapped
// through the letterbox, frame lengths, scripted window events, screenshots, and the end
// of the run. A host makes one, calls `Start`, then `Frame` once per frame it shows until
// it returns false (from its own loop, or from the browser's animation callback), then
// `Finish`. Nothing here blocks or sleeps: pacing is the host's (`FramesPerSecond`).
class FrameDriver {
public:
    // `presenter`: none where nothing is drawn (headless). `pointer`: the kind of device the
    // host's pointer events drive; none keeps the runtime's own device (a script, the
    // autopilot).
    FrameDriver(Runtime& runtime, Platform& platform, Presenter* presenter,
                const HostOptions& options, std::optional<SimulatedInput::Kind> pointer);

    // Loads the bootstrap scene and applies the player's settings; false when it fails.
    bool Start();
    // One frame shown: the script's due steps, the host's events, then a game frame, or the
    // frozen frame under the pause menu. False when the run is over (or stopped by a signal,
    // before anything of the frame is done).
    bool Frame();
    // The quit calls, the checks of what was asked for, the scene written. The exit code.
    int Finish();

    // For the platform's `PollEvents`.
    void OnEvent(const HostEvent& event);
    // A content file changed ("scenes/Level1.json", relative to the content folder): the
    // active level is read again at the next frame when it is its scene file or a prefab.
    void ContentChanged(const std::string& file);

    // The rate a host that paces its own frames waits for: the player's cap winning over
    // the game's target; 0 for no pacing.
    int FramesPerSecond() const;
    bool Paused() const { return menu_.IsOpen(); }
    const PlayerSettings& Settings() const { return settings_; }
    Letterbox PictureInPoints() const;

private:
    void Pause();
    void SetFocus(bool focused);
    void Act(PauseMenu::Choice choice);
    // The player's settings saved and put into effect after any change to them.
    void ApplySettings();
    void RunGameFrame();
    void Save(const std::filesystem::path& file);
    void Reload();
    void ShowNotice(const std::string& text);
    // Whether this frame saves a picture (--screenshot, a window script's screenshot).
    bool ScreenshotDue() const;
    // Draws the menu over the frozen frame when something may have changed it; false when
    // the frame shows what the last one did.
    bool DrawPaused();

    Runtime& runtime_;
    Platform& platform_;
    Presenter* presenter_;
    const HostOptions& options_;
    PointerInput* pointer_ = nullptr;
    PauseMenu menu_;
    PlayerSettings settings_;
    LevelRestart restarts_;
    int exitCode_ = 0;
    bool started_ = false;
    bool stopped_ = false; // by options_.stopSignal
    int frame_ = 0;
    size_t nextStep_ = 0;
    bool screenshotTaken_ = false;
    bool resumed_ = false;
    double last_ = 0;
    double frameSeconds_ = 1.0 / 60.0;
    // Why the active level is to be read again at the next frame; empty when it is not.
    std::string reloadWhy_;
    std::string notice_;
    // Paused frames still to be drawn. Nothing moves under the menu, so after it opens, and
    // after each event, a few frames are drawn (the menu's hover and press states settle
    // over two), then none until the next event: an idle pause costs next to nothing.
    int pausedDraws_ = 0;
    static constexpr int kSettleFrames = 3;
};

} // namespace Engine
