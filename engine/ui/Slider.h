#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace Engine {

class RectTransform;

// A bar showing a value within a range, filled from the left. The value always lies in
// the range: setting one outside it (or narrowing the range) clamps it. The fill's right
// anchor and the handle's anchors follow the value. Sliders show a value; they take no
// presses of their own.
class Slider : public Component {
public:
    float Value() const { return _value; }
    void SetValue(float value);
    float MinValue() const { return _minValue; }
    float MaxValue() const { return _maxValue; }
    // A range given upside down is taken the right way up.
    void SetRange(float min, float max);
    bool WholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool whole);
    // Where the value lies in the range, 0 to 1 (0 for an empty range).
    float NormalizedValue() const;

    void OnCreate() override;

    static void Reflect(Fields<Slider>& f);

private:
    float Clamp(float value) const;
    void UpdateVisuals();

    float _minValue = 0;
    float _maxValue = 1;
    float _value = 0;
    bool _wholeNumbers = false;
    Ref<RectTransform> _fillRect;
    Ref<RectTransform> _handleRect;
};

} // namespace Engine
