#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/scene/TypeRegistry.h"

namespace Engine {

// The sky and the air of a level: the sky's colour overhead and at the horizon, and the
// distance fog that fades the world into the horizon's colour, so the far ground meets the
// sky, and the ground out to the horizon under them. The one enabled last is in force; without one
// the window uses its own daylight.
class Environment : public Component {
public:
    static const Environment* Current();

    const Color& Zenith() const { return _zenith; }
    const Color& Horizon() const { return _horizon; }
    float FogStart() const { return _fogStart; }
    float FogEnd() const { return _fogEnd; }
    // The ground out to the horizon, a plane at `_groundHeight`: none while fully transparent.
    const Color& Ground() const { return _ground; }
    float GroundHeight() const { return _groundHeight; }

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Fields<Environment>& f);
    static void ResetStatics();

private:
    Color _zenith{0.33f, 0.56f, 0.90f, 1};
    Color _horizon{0.78f, 0.86f, 0.95f, 1};
    float _fogStart = 35;
    float _fogEnd = 140;
    Color _ground{0, 0, 0, 0};
    float _groundHeight = -1;
};

} // namespace Engine
