#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Morphing {

class Scale;

// Stretches the body it sits on: the vertical part of the shape value trades width for
// height while width + height stays what it was at the first frame. The body's collider
// scales with it, so the shape decides what the body touches.
//
// The shape value has no bound (a drag over the whole screen, or drags one after another,
// take it far past any pose), but the body has: its width stays at least
// `kMinWidthShare` and its height at least `kMinHeightShare` of the sum. Beyond them a body
// would be mirrored or stand upside down in the ground, and the camera, whose offset scales
// with the body, would go with it.
class Morph : public Engine::Component {
public:
    static constexpr float kMinWidthShare = 0.05f;
    static constexpr float kMinHeightShare = 0.2f;

    // Sets the body to `width` (within the limits) and the matching height, standing on its
    // parent's origin.
    void SetWidth(float width);

    void OnFirstFrame() override;
    void OnDestroy() override;

    float StartVolume() const { return _startVolume; }
    // The body's width for a shape value; only its vertical part counts.
    float WidthFor(glm::vec2 scaleValue) const {
        return Limited((1.0f - scaleValue.y) * _startVolume * _scaleCoef);
    }
    // `width` brought within the limits.
    float Limited(float width) const;

    static void Reflect(Engine::Fields<Morph>& f);

private:
    void OnScale(glm::vec2 scaleValue);
    float GetHeight(float width) const { return _startVolume - width; }

    float _startVolume = 0;
    Engine::Ref<Scale> _scale;
    float _scaleCoef = 0.25f;
};

} // namespace Morphing
