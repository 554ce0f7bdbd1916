#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <cstdint>

namespace Engine {
class Label;
}

namespace Game::UI {

// The label that shows the coin balance: it shows the balance whenever it is enabled and
// follows every change while it stays enabled, so a label shown again catches up at once.
class MoneyView : public Engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Engine::Fields<MoneyView>& f);

private:
    void UpdateUI();
    void OnMoneyChanged(std::int32_t newValue);

    Engine::Ref<Engine::Label> _valueText;
};

} // namespace Game::UI
