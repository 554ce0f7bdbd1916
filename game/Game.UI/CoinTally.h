#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Label.h"

#include <glm/glm.hpp>
#include <string>

namespace Game::UI {

// The coins taken in this run, counted up on the finish panel: it counts every coin gain
// from its first frame (a restart reloads the scene, so a run starts from 0), and when the
// level is completed it writes `_format` into `_label` with a number that climbs from 0 to
// the count over `_countTime` seconds, starting `_delay` seconds later.
class CoinTally : public Engine::Component {
public:
    int Count() const { return _count; }
    int Shown() const { return _shown; }

    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<CoinTally>& f);

private:
    void OnCoinGain(glm::vec3 position);
    void OnLevelCompleted();
    Engine::Routine CountUp();
    void Show(int value);

    Engine::Ref<Engine::Label> _label;
    std::string _format = "{0}";
    float _delay = 0.3f;
    float _countTime = 1.0f;
    int _count = 0;
    int _shown = 0;
    bool _subscribed = false;
};

} // namespace Game::UI
