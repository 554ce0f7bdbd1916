#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Engine {
class Animation;
class RectTransform;
} // namespace Engine

struct AnimatedCoinTestAccess;

namespace Game::UI::Effects {

// The flying coin of the interface: placed at the screen point where a coin was collected,
// it plays its flight and, one frame after the flight's end, tells its owner it is done.
// The flight clip adds the coin to the balance by calling "AddMoney".
class AnimatedCoin : public Engine::Component {
public:
    void OnCreate() override;

    void ShowAnimationFrom(glm::vec3 position,
                           Engine::SingleCallback<AnimatedCoin*> completeAction);

    static void Reflect(Engine::Fields<AnimatedCoin>& f);

private:
    friend struct ::AnimatedCoinTestAccess;

    void OnComplete();
    void AddMoney();

    Engine::Ref<Engine::Animation> _animation;
    glm::vec2 _offsetMin{0, 0};
    glm::vec2 _offsetMax{0, 0};
    Engine::Ref<Engine::RectTransform> _myRect;
    Engine::SingleCallback<AnimatedCoin*> _onComplete;
};

} // namespace Game::UI::Effects
