#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <string>

namespace Engine {
class Label;
}

namespace Game::UI {

// Writes the level id into a text label once, on its first frame.
class LevelName : public Engine::Component {
public:
    void OnFirstFrame() override;

    static void Reflect(Engine::Fields<LevelName>& f);

private:
    // "{0}" stands for the level id.
    std::string _format = "{0}";
    Engine::Ref<Engine::Label> _label;
};

} // namespace Game::UI
