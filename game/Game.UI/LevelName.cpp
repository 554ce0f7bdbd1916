/*
 * Builds the level's title from a format and the current level id and writes it to a label on the
 * first frame. The id is read just that once, so a later change of id does not reach the label.
 */
#include "game/Game.UI/LevelName.h"

#include "engine/core/Log.h"
#include "engine/ui/CompositeFormat.h"
#include "engine/ui/Label.h"
#include "game/Shared/LevelInfo.h"

namespace Game::UI {

ENGINE_REGISTER_COMPONENT(
    LevelName, "Game.UI.LevelName",
    "Writes the level's title, made from its format and the level id, into a label.")

void LevelName::Reflect(Engine::Fields<LevelName>& f) {
    f.Field("_format", &LevelName::_format).Field("_label", &LevelName::_label);
}

void LevelName::OnFirstFrame() {
    Engine::Label* label = _label.Get();
    if (label == nullptr) {
        Engine::Log::Error("LevelName has no label to write", this);
        return;
    }
    std::string error;
    // With the format "Level {0}" and level id 3 the label reads "Level 3".
    if (auto text = Engine::FormatComposite(_format, Shared::LevelInfo::LevelId(), &error)) {
        label->SetText(*text);
    } else {
        // The designer sees the format as written, and the log says what is wrong with it.
        Engine::Log::Error("LevelName format '" + _format + "' cannot be used: " + error, this);
        label->SetText(_format);
    }
}

} // namespace Game::UI
