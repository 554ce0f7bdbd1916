#pragma once

namespace Running {

// Scales the forward speed while it is applied to a MoveForward: the mover multiplies the
// follow speed by the coefficients of all applied modifiers, asked again every physics step.
class ISpeedModifier {
public:
    virtual ~ISpeedModifier() = default;
    // 1 leaves the speed as it is; no range is enforced.
    virtual float GetSpeedCoeficient() const = 0;
};

} // namespace Running
