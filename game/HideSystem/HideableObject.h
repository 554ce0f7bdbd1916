#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"
#include "game/HideSystem/IHideable.h"

namespace HideSystem {

// Scenery that fades its own object (and what is active below it) when a hide trigger
// reaches it. It fades once and stays faded until its scene goes.
class HideableObject : public Engine::Component, public IHideable {
public:
    void Hide() override;
    bool Hidden() const { return _hidden; }

    static void Reflect(Engine::Fields<HideableObject>&) {}

private:
    bool _hidden = false;
};

} // namespace HideSystem
