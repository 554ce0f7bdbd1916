#pragma once

#include "engine/ui/ImmediateGui.h"

namespace Engine {

// The components' immediate-mode boxes as Dear ImGui windows: fixed at the left edge, one
// below the other from the top, sized to their text, taking no input.
class ImGuiOverlay final : public Gui::Backend {
public:
    void BeginVertical(std::string_view style, float minWidth) override;
    void Label(std::string_view text) override;
    void EndVertical() override;

private:
    int frame_ = -1;
    int count_ = 0;
    float nextY_ = 0;
};

} // namespace Engine
