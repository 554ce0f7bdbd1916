#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace Engine {
class Slider;
}

namespace Game::UI {

// A progress bar from the start of the level to the finish, measured along world z. It
// never goes back, it eases towards the progress instead of jumping, and it is full once
// the finish is reached (the character stops on entering the finish's trigger, short of
// the finish's own place).
class ProgressSlider : public Engine::Component {
public:
    // The player's z minus the finish's z, in world units; 0 while either is missing.
    float Distance() const;
    // The highest progress reached so far: 0 at the start, 1 at the finish, not clamped.
    float Progress() const { return _progress; }

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<ProgressSlider>& f);

private:
    // The progress at `distance`, or none when the level gives no measure of it.
    bool ProgressAt(float distance, float& progress) const;
    void OnFinishReached();

    Engine::Ref<Engine::Slider> _slider;
    Engine::Ref<Engine::Transform> _player;
    Engine::Ref<Engine::Transform> _finish;
    float _total = 0;
    float _progress = 0;
};

} // namespace Game::UI
