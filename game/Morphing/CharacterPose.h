#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>
#include <string>

namespace Engine {
class Animator;
}

namespace Morphing {

class Scale;

// Feeds the shape value and the press state into the character's animator, which blends
// the poses. The shape value goes through from the first frame on; the press state only
// between level start and finish.
class CharacterPose : public Engine::Component {
public:
    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<CharacterPose>& f);

private:
    void OnLevelStart();
    void OnFinishReached();
    void OnCursorPressed(glm::vec2 cursorPos);
    void OnCursorReleased();
    void OnScale(glm::vec2 scalePose);

    Engine::Ref<Scale> _scale;
    Engine::Ref<Engine::Animator> _animator;
    std::string _verticalKey = "Vertical";
    std::string _horizontalKey = "Horizontal";
    std::string _pressedKey = "Pressed";
    std::string _startedKey = "Started";
};

} // namespace Morphing
