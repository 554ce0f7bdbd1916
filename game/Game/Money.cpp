#include "game/Game/Money.h"

#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <limits>

namespace Game {

namespace {
[[maybe_unused]] const bool kReset = Engine::RegisterStaticReset(&Money::ResetStatics);
} // namespace

void Money::ResetStatics() {
    ValueChangedEvent.Clear();
    _Initialized = false;
    _Value = 0;
}

void Money::Initialize() {
    // A stored value above the cap is taken as it is; the next write brings it down.
    _Value = Engine::Runtime::Current().Store().GetInt(_MoneyKey, 0);
    _Initialized = true;
}

std::int32_t Money::GetValue() {
    if (!_Initialized) {
        Initialize();
    }
    return _Value;
}

void Money::SetValue(std::int32_t newValue) {
    if (!_Initialized) {
        Initialize();
    }
    _Value = newValue < _MaxValue ? newValue : _MaxValue;
    Engine::Runtime::Current().Store().SetInt(_MoneyKey, _Value);
    ValueChangedEvent.Raise(_Value);
}

std::int32_t Money::AddValue(std::int32_t value) {
    if (!_Initialized) {
        Initialize();
    }
    // Only a hand-edited balance gets near the integer's limits; there the sum saturates
    // instead of wrapping round to a balance of the other sign.
    const std::int64_t sum = std::int64_t{_Value} + value;
    SetValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    return _Value;
}

} // namespace Game
