#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Morphing {

class Scale;

// Stretches the body it sits on: the vertical part of the shape value trades width for
// height while width + height stays what it was at the first frame. The body's collider
// scales with it, so the shape decides what the body touches.
class Morph : public Engine::Component {
public:
    // Sets the body to `width` and the matching height, standing on its parent's origin.
    void SetWidth(float width);

    void OnFirstFrame() override;
    void OnDestroy() override;

    float StartVolume() const { return _startVolume; }
    // The body's width for a shape value; only its vertical part counts.
    float WidthFor(glm::vec2 scaleValue) const {
        return (1.0f - scaleValue.y) * _startVolume * _scaleCoef;
    }

    static void Reflect(Engine::Fields<Morph>& f);

private:
    void OnScale(glm::vec2 scaleValue);
    float GetHeight(float width) const { return _startVolume - width; }

    float _startVolume = 0;
    Engine::Ref<Scale> _scale;
    float _scaleCoef = 0.25f;
};

} // namespace Morphing
