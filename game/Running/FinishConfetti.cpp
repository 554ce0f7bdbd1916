/*
 * Subscribes to LevelInfo's finish event on the first frame and starts the listed particle systems
 * when it is raised.
 */
#include "game/Running/FinishConfetti.h"

#include "game/Shared/LevelInfo.h"

namespace Running {

ENGINE_REGISTER_COMPONENT(FinishConfetti, "Running.FinishConfetti",
                          "Plays its particle emitters when the finish is reached.")

using Shared::LevelInfo;

void FinishConfetti::Reflect(Engine::Fields<FinishConfetti>& f) {
    f.Field("_particles", &FinishConfetti::_particles).Items(0, 16);
}

void FinishConfetti::OnFirstFrame() {
    LevelInfo::FinishReachedEvent.Subscribe<&FinishConfetti::OnFinishReached>(this);
    _subscribed = true;
}

void FinishConfetti::OnDestroy() {
    // A component destroyed before its first frame has not subscribed, so there is nothing to take
    // back.
    if (_subscribed) {
        LevelInfo::FinishReachedEvent.Unsubscribe<&FinishConfetti::OnFinishReached>(this);
    }
}

void FinishConfetti::OnFinishReached() {
    for (const auto& ref : _particles) {
        // Entries that resolve to nothing are skipped, and the rest still play.
        if (Engine::ParticleSystem* particles = ref.Get()) {
            particles->Play();
        }
    }
}

} // namespace Running
