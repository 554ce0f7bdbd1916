#pragma once

#include "engine/core/Callback.h"

#include <cstdint>

namespace Game {

// The player's coin balance: one integer kept in the settings store under "Gold", so it
// survives restarts, capped at 9999. It is read from the store on the first operation that
// needs it and written back on every change; after every write `ValueChangedEvent` reports
// the balance as written, also when the write changed nothing.
class Money {
public:
    static inline Engine::Event<Money, std::int32_t> ValueChangedEvent;

    static std::int32_t GetValue();
    static std::int32_t Value() { return GetValue(); }
    // Adds `value` (which may be negative) and returns the balance after the cap.
    static std::int32_t AddValue(std::int32_t value);

    static void ResetStatics();

private:
    static void SetValue(std::int32_t newValue);
    static void Initialize();

    static constexpr std::int32_t _MaxValue = 9999;
    static constexpr const char* _MoneyKey = "Gold";
    static inline bool _Initialized = false;
    static inline std::int32_t _Value = 0;
};

} // namespace Game
