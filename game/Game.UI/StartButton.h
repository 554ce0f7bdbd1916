#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Game::UI {

// The start gate: the first press on the input surface starts the level, and the gate
// then hides its children (the hint that says how to start).
class StartButton : public Engine::Component {
public:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void OnPress(glm::vec2 pos);
};

} // namespace Game::UI
