/*
 * Stacks text boxes down the left edge, each one an ImGui window. BeginVertical opens a window at
 * the running height, Label adds text to it, and EndVertical adds its height for the next, so the
 * calls must come in that order and in pairs.
 */
#include "engine/host/gl/ImGuiOverlay.h"

#include <cfloat>
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace Engine {

void ImGuiOverlay::BeginVertical(std::string_view style, float minWidth) {
    // The first box of a new frame restarts the stack and the numbering, which keeps window ids
    // distinct within a frame and the same across frames.
    if (ImGui::GetFrameCount() != frame_) {
        frame_ = ImGui::GetFrameCount();
        count_ = 0;
        nextY_ = 0;
    }
    ImGui::SetNextWindowPos(ImVec2(0, nextY_));
    ImGui::SetNextWindowSizeConstraints(ImVec2(minWidth, 0), ImVec2(FLT_MAX, FLT_MAX));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                             ImGuiWindowFlags_NoInputs;
    if (style != "box") {
        flags |= ImGuiWindowFlags_NoBackground;
    }
    char id[32];
    *fmt::format_to_n(id, sizeof id - 1, "##gui-box-{}", count_++).out = '\0';
    ImGui::Begin(id, nullptr, flags);
    // Over everything, the pause menu included: the developer looks at the numbers there too.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

void ImGuiOverlay::Label(std::string_view text) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

void ImGuiOverlay::EndVertical() {
    // Read before End, while the box is still the current window.
    nextY_ += ImGui::GetWindowHeight();
    ImGui::End();
}

} // namespace Engine
