/*
 * Keeps a label in step with the coin balance, listening for changes only while the component is
 * enabled.
 */
#include "game/Game.UI/MoneyView.h"

#include "engine/core/Log.h"
#include "engine/ui/Label.h"
#include "game/Game/Money.h"

#include <string>

namespace Game::UI {

ENGINE_REGISTER_COMPONENT(MoneyView, "Game.UI.MoneyView", "The label that shows the coin balance.")

void MoneyView::Reflect(Engine::Fields<MoneyView>& f) {
    f.Field("_valueText", &MoneyView::_valueText);
}

void MoneyView::OnEnable() {
    // Changes made while disabled were not heard, so the balance is read afresh here.
    UpdateUI();
    Money::ValueChangedEvent.Subscribe<&MoneyView::OnMoneyChanged>(this);
}

void MoneyView::OnDisable() {
    Money::ValueChangedEvent.Unsubscribe<&MoneyView::OnMoneyChanged>(this);
}

void MoneyView::UpdateUI() {
    Engine::Label* label = _valueText.Get();
    if (label == nullptr) {
        Engine::Log::Error("MoneyView has no label to show the balance in", this);
        return;
    }
    label->SetText(std::to_string(Money::Value()));
}

void MoneyView::OnMoneyChanged(std::int32_t) {
    // The reported value is not needed: Money stores the new balance before raising the event, so
    // UpdateUI reads the same number.
    UpdateUI();
}

} // namespace Game::UI
