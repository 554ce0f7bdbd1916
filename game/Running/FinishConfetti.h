#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/TypeRegistry.h"

#include <vector>

namespace Running {

// Celebrates the finish: when it is reached, every emitter of `_particles` plays.
class FinishConfetti : public Engine::Component {
public:
    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<FinishConfetti>& f);

private:
    void OnFinishReached();

    std::vector<Engine::Ref<Engine::ParticleSystem>> _particles;
    bool _subscribed = false;
};

} // namespace Running
