#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

// Keeps its element hidden for `_delay` seconds after the element first becomes active.
class ActivateWithDelay : public Engine::Component {
public:
    void OnFirstFrame() override;

    static void Reflect(Engine::Fields<ActivateWithDelay>& f);

private:
    void Activate();

    float _delay = 1;
};
