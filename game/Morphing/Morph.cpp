#include "game/Morphing/Morph.h"

#include "engine/core/Log.h"
#include "game/Morphing/Scale.h"

#include <algorithm>

namespace Morphing {

ENGINE_REGISTER_COMPONENT(
    Morph, "Morphing.Morph",
    "Stretches the body it sits on by the shape value: taller and thinner, or wider and flatter.")

void Morph::Reflect(Engine::Fields<Morph>& f) {
    f.Field("_scale", &Morph::_scale).Field("_scaleCoef", &Morph::_scaleCoef);
}

void Morph::OnFirstFrame() {
    const glm::vec3 s = GetTransform().LocalScale();
    // A sum, not a product: the body keeps its outline's width + height, not its area.
    _startVolume = s.y + s.x;
    if (Scale* scale = _scale.Get()) {
        scale->ValueChangedEvent.Subscribe<&Morph::OnScale>(this);
    } else {
        Engine::Log::Warning("Morph has no Scale to follow", &GetSceneObject());
    }
}

void Morph::OnDestroy() {
    if (Scale* scale = _scale.Get()) {
        scale->ValueChangedEvent.Unsubscribe<&Morph::OnScale>(this);
    }
}

void Morph::OnScale(glm::vec2 scaleValue) {
    SetWidth(WidthFor(scaleValue));
}

float Morph::Limited(float width) const {
    if (!(_startVolume > 0)) {
        return width; // no outline to keep: nothing to measure the limits by
    }
    return std::clamp(width, kMinWidthShare * _startVolume,
                      (1.0f - kMinHeightShare) * _startVolume);
}

void Morph::SetWidth(float width) {
    width = Limited(width);
    const float height = GetHeight(width);
    GetTransform().SetLocalScale({width, height, 0.3f});
    // A one-unit mesh centred on its origin keeps its bottom on the parent's origin.
    GetTransform().SetLocalPosition({0.0f, height * 0.5f, 0.0f});
}

} // namespace Morphing
