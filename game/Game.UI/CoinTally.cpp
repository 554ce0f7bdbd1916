/*
 * Counts coin gains from the hub's event and, when the level is completed, plays the count on a
 * label as a climb from 0. OnCoinGain only raises _count; the label is written through Show, which
 * also keeps _shown, the number the CountUp routine steers by. The first frame subscribes and
 * shows 0, so coins gained before it are not counted.
 */
#include "game/Game.UI/CoinTally.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/CompositeFormat.h"
#include "game/Shared/LevelInfo.h"

#include <algorithm>
#include <cmath>

namespace Game::UI {

ENGINE_REGISTER_COMPONENT(CoinTally, "Game.UI.CoinTally",
                          "Counts the coins taken in the run and counts them up on a label when "
                          "the level is completed.")

using Shared::LevelInfo;

void CoinTally::Reflect(Engine::Fields<CoinTally>& f) {
    f.Field("_label", &CoinTally::_label)
        .Field("_format", &CoinTally::_format)
        .Field("_delay", &CoinTally::_delay)
        .Range(0, 60)
        .Field("_countTime", &CoinTally::_countTime)
        .Range(0, 60);
}

void CoinTally::OnFirstFrame() {
    if (_label.Get() == nullptr) {
        Engine::Log::Error("CoinTally has no label to write", this);
    }
    // A trial run with 0 logs a bad format once here, since Show falls back to the plain number
    // without logging.
    std::string error;
    if (!Engine::FormatComposite(_format, 0, &error)) {
        // The count is then written as a bare number.
        Engine::Log::Error("CoinTally format '" + _format + "' cannot be used: " + error, this);
    }
    LevelInfo::CoinGainEvent.Subscribe<&CoinTally::OnCoinGain>(this);
    LevelInfo::LevelCompletedEvent.Subscribe<&CoinTally::OnLevelCompleted>(this);
    _subscribed = true;
    Show(0);
}

void CoinTally::OnDestroy() {
    if (_subscribed) {
        LevelInfo::CoinGainEvent.Unsubscribe<&CoinTally::OnCoinGain>(this);
        LevelInfo::LevelCompletedEvent.Unsubscribe<&CoinTally::OnLevelCompleted>(this);
    }
}

void CoinTally::OnCoinGain(glm::vec3) {
    ++_count;
}

void CoinTally::OnLevelCompleted() {
    StartRoutine(CountUp());
}

Engine::Routine CoinTally::CountUp() {
    Show(0);
    co_await Engine::WaitSeconds{_delay};
    const float start = Engine::Time::GameTime();
    // _count is read again each frame, so a coin gained during the climb raises the target. With a
    // count of 7 and _countTime 1, half a second in gives floor(3.5) = 3. A _countTime of 0 shows
    // the whole count at once, and a count of 0 skips the loop.
    while (_shown < _count) {
        const float t = _countTime > 0 ? (Engine::Time::GameTime() - start) / _countTime : 1.0f;
        Show(std::min(_count, static_cast<int>(std::floor(t * static_cast<float>(_count)))));
        if (_shown < _count) {
            co_await Engine::WaitFrame{};
        }
    }
}

void CoinTally::Show(int value) {
    Engine::Label* label = _label.Get();
    if (label == nullptr || (value == _shown && !label->Text().empty())) {
        // Recorded even without a label, because CountUp loops until _shown reaches _count.
        _shown = value;
        return;
    }
    _shown = value;
    std::string error;
    if (auto text = Engine::FormatComposite(_format, value, &error)) {
        label->SetText(*text);
    } else {
        label->SetText(std::to_string(value));
    }
}

} // namespace Game::UI
