/*
 * Shows a number's place within a range by moving the anchors of two optional rectangles. The
 * setters and creation all end in SetValue, which clamps first and then updates the visuals, so
 * values loaded through the reflected fields get the same treatment as ones set by code.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Slider, "UI.Slider",
                          "A bar filled from the left to show a value within a range.")

void Slider::Reflect(Fields<Slider>& f) {
    f.Field("_minValue", &Slider::_minValue)
        .Field("_maxValue", &Slider::_maxValue)
        .Field("_value", &Slider::_value)
        .Field("_wholeNumbers", &Slider::_wholeNumbers)
        .Field("_fillRect", &Slider::_fillRect)
        .Field("_handleRect", &Slider::_handleRect);
}

void Slider::OnCreate() {
    if (_minValue > _maxValue) {
        std::swap(_minValue, _maxValue);
    }
    SetValue(_value);
}

float Slider::Clamp(float value) const {
    // NaN compares false with both bounds, so std::clamp would hand it back unchanged; the minimum
    // stands in for it.
    if (std::isnan(value)) {
        value = _minValue;
    }
    value = std::clamp(value, _minValue, _maxValue);
    return _wholeNumbers ? std::round(value) : value;
}

void Slider::SetValue(float value) {
    _value = Clamp(value);
    UpdateVisuals();
}

void Slider::SetRange(float min, float max) {
    _minValue = std::min(min, max);
    _maxValue = std::max(min, max);
    SetValue(_value);
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    SetValue(_value);
}

float Slider::NormalizedValue() const {
    const float span = _maxValue - _minValue;
    // With a range of 2 to 6, a value of 3 gives 0.25. The test keeps an empty range from dividing
    // by zero.
    return span > 0 ? (_value - _minValue) / span : 0.0f;
}

void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    if (RectTransform* fill = _fillRect.Get()) {
        // Only the horizontal anchors move; the vertical ones are passed back as they were.
        fill->SetAnchors({0, fill->AnchorMin().y}, {n, fill->AnchorMax().y});
    }
    if (RectTransform* handle = _handleRect.Get()) {
        handle->SetAnchors({n, handle->AnchorMin().y}, {n, handle->AnchorMax().y});
    }
}

} // namespace Engine
