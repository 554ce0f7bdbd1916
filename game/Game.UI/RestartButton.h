#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace Shared {
class LevelInfo;
}

// What a control calls to play the level again: the scene's hub restarts it.
class RestartButton : public Engine::Component {
public:
    void ButtonPressed();

    static void Reflect(Engine::Fields<RestartButton>& f);

private:
    Engine::Ref<Shared::LevelInfo> _levelInfo;
};
