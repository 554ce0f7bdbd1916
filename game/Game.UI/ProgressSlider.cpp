/*
 * Turns the player's remaining z distance to the finish into a progress value and eases a slider
 * towards it. The first frame looks up both transforms and fixes _total, the starting distance
 * that later distances are divided by. After that each frame may raise _progress but not lower it,
 * and the slider closes part of the gap.
 */
#include "game/Game.UI/ProgressSlider.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Slider.h"
#include "game/Shared/LevelInfo.h"
#include "game/Shared/Player.h"

#include <algorithm>
#include <cmath>

namespace Game::UI {

ENGINE_REGISTER_COMPONENT(ProgressSlider, "Game.UI.ProgressSlider",
                          "A progress bar from the level's start to the finish.")

using Shared::LevelInfo;

void ProgressSlider::Reflect(Engine::Fields<ProgressSlider>& f) {
    f.Field("_slider", &ProgressSlider::_slider);
}

float ProgressSlider::Distance() const {
    const Engine::Transform* player = _player.Get();
    const Engine::Transform* finish = _finish.Get();
    if (player == nullptr || finish == nullptr) {
        return 0;
    }
    return player->Position().z - finish->Position().z;
}

bool ProgressSlider::ProgressAt(float distance, float& progress) const {
    // A level that starts at its finish has no way to measure progress: the bar keeps what
    // it shows instead of taking a value that is not a number.
    if (_total == 0) {
        return false;
    }
    // Both distances carry the same sign before the finish, so the sign cancels. From z 0 to a
    // finish at z 100, _total is -100; at z 25 the distance is -75 and progress is 1 - 0.75 =
    // 0.25.
    progress = 1 - distance / _total;
    return std::isfinite(progress);
}

void ProgressSlider::OnFirstFrame() {
    if (Shared::Player* player = LevelInfo::Player.Get()) {
        _player = &player->GetTransform();
    } else {
        _player.Reset();
    }
    _finish = LevelInfo::FinishTransform;
    if (_player.IsNone()) {
        Engine::Log::Error("player not found", this);
    }
    if (_finish.IsNone()) {
        Engine::Log::Error("finish not found", this);
    }
    // Must be set before ProgressAt is called. If the player or finish is missing it is 0, and the
    // bar then starts at 0.
    _total = Distance();
    float p = 0;
    _progress = ProgressAt(Distance(), p) ? p : 0.0f;
    if (Engine::Slider* slider = _slider.Get()) {
        slider->SetValue(_progress);
    }
    LevelInfo::FinishReachedEvent.Subscribe<&ProgressSlider::OnFinishReached>(this);
}

void ProgressSlider::OnDestroy() {
    LevelInfo::FinishReachedEvent.Unsubscribe<&ProgressSlider::OnFinishReached>(this);
}

void ProgressSlider::OnFinishReached() {
    // Taking the larger value keeps a progress that has already passed 1.
    _progress = std::max(_progress, 1.0f);
}

void ProgressSlider::OnFrame() {
    float p = 0;
    if (ProgressAt(Distance(), p) && _progress < p) {
        _progress = p;
    }
    if (Engine::Slider* slider = _slider.Get()) {
        const float v = slider->Value();
        // A 0.02 second frame gives 0.2, closing a fifth of the gap. Frames of 0.1 seconds or
        // longer clamp to 1, so the slider lands on the target instead of overshooting it.
        const float t = std::clamp(Engine::Time::FrameTime() * 10.0f, 0.0f, 1.0f);
        slider->SetValue(v + (_progress - v) * t);
    }
}

} // namespace Game::UI
