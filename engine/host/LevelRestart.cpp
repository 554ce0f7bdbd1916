/*
 * Restarts the level, first noting it in the input recording if one is being made, then through
 * the host's own call or by loading the active scene again.
 */
#include "engine/host/LevelRestart.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace Engine {

LevelRestart::LevelRestart(RestartLevelCall restart, std::vector<int> replayFrames)
    : restart_(std::move(restart)), replayFrames_(std::move(replayFrames)) {}

void LevelRestart::Now(Runtime& runtime) const {
    if (auto* input = runtime.GetSystem<InputSystem>()) {
        if (InputRecorder* recorder = input->Recording()) {
            recorder->RecordRestart();
        }
    }
    if (restart_) {
        restart_(runtime);
    } else {
        runtime.LoadScene(runtime.ActiveSceneIndex());
    }
}

void LevelRestart::ReplayDue(Runtime& runtime) {
    while (next_ < replayFrames_.size() && replayFrames_[next_] <= Time::FrameCount()) {
        // Moved on before the restart, so no entry is replayed twice.
        ++next_;
        Now(runtime);
    }
}

} // namespace Engine
