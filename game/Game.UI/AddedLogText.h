#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/scene/TypeRegistry.h"

#include <cstdint>
#include <glm/glm.hpp>

namespace Engine {
class Animation;
}

struct AddedLogTextTestAccess;

// Floating "+N" texts above the player character. Gains that come within the combo time
// of each other add up in one text, whose animation plays once the combo has closed; when
// it has played, the text is removed.
// Nothing in the game reports gains yet; until something does, the component only
// follows the player on the screen.
class AddedLogText : public Engine::Component {
public:
    void OnFrame() override;

    static void Reflect(Engine::Fields<AddedLogText>& f);

private:
    friend struct ::AddedLogTextTestAccess;

    void OnLogAdded(std::int32_t addedCount);
    void CreateNewText();
    Engine::Routine ShowFly(Engine::Ref<Engine::Animation> aniText);
    // The player's screen point; false when there is no player or no main camera.
    bool PlayerScreenPoint(glm::vec3& point);

    Engine::Ref<Engine::Animation> _animatedTextEtalon;
    glm::vec3 _screenShift{0, 0, 0};
    float _comboTime = 3;
    float _comboEnded = 0;
    Engine::Ref<Engine::Animation> _aniText;
    Engine::RoutineHandle _flyDelayed;
    std::int32_t _comboCount = 0;

    bool reportedNoView_ = false;
};
