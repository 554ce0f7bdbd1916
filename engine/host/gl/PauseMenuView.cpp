/*
 * Draws the pause menu over the picture and reports what the player chose in that frame.
 * DrawPauseMenu dims the picture, sets up a centred window scaled to it, and passes control to the
 * main or the settings page. Settings are edited in place; the returned SettingsChanged is how the
 * caller learns of it. Which page shows is kept in the PauseMenu, so nothing is remembered here
 * between frames.
 */
#include "engine/host/gl/PauseMenuView.h"

#include <algorithm>
#include <iterator>

namespace Engine {

namespace {

// Any cap not listed reads as uncapped, so a new entry in kFrameCaps needs its own case.
const char* CapName(int cap) {
    switch (cap) {
    case PlayerSettings::kGameRate:
        return "Game's rate";
    case 30:
        return "30";
    case 60:
        return "60";
    case 120:
        return "120";
    default:
        return "Uncapped";
    }
}

PauseMenu::Choice DrawMain(PauseMenu& menu, float unit) {
    const float w = ImGui::GetContentRegionAvail().x;
    const ImVec2 button(w, 64.0f * unit);
    const char* title = "Paused";
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - ImGui::CalcTextSize(title).x) * 0.5f);
    ImGui::TextUnformatted(title);
    ImGui::Spacing();
    if (ImGui::Button("Resume", button)) {
        return PauseMenu::Choice::Resume;
    }
    if (ImGui::Button("Restart level", button)) {
        return PauseMenu::Choice::Restart;
    }
    if (ImGui::Button("Settings", button)) {
        // Only flips the page. The page was already picked for this frame, so the settings appear
        // on the next one, and the result here is None.
        menu.ShowSettingsPage(true);
    }
    if (ImGui::Button("Quit", button)) {
        return PauseMenu::Choice::Quit;
    }
    return PauseMenu::Choice::None;
}

PauseMenu::Choice DrawSettings(PauseMenu& menu, float unit, PlayerSettings& settings,
                               bool canFullscreen) {
    bool changed = false;
    ImGui::TextUnformatted("Settings");
    ImGui::Spacing();
    ImGui::PushItemWidth(-1);
    // Rounds to the nearest percent, as 0.456 becomes 46. The rounded value is stored only when
    // the slider moves, so merely opening the page leaves the setting untouched.
    int volume = static_cast<int>(settings.volume * 100.0f + 0.5f);
    ImGui::TextUnformatted("Volume");
    if (ImGui::SliderInt("##volume", &volume, 0, 100, "%d %%")) {
        settings.volume = static_cast<float>(volume) / 100.0f;
        changed = true;
    }
    changed |= ImGui::Checkbox("Mute", &settings.mute);
    changed |= ImGui::Checkbox("Haptics", &settings.haptics);
    ImGui::TextUnformatted("Frame cap");
    if (ImGui::BeginCombo("##cap", CapName(settings.frameCap))) {
        for (int cap : PlayerSettings::kFrameCaps) {
            if (ImGui::Selectable(CapName(cap), cap == settings.frameCap)) {
                // Compared before the assignment, so picking the cap already in force does not
                // count as a change.
                changed |= cap != settings.frameCap;
                settings.frameCap = cap;
            }
        }
        ImGui::EndCombo();
    }
    changed |= ImGui::Checkbox("Vsync", &settings.vsync);
    if (canFullscreen) {
        changed |= ImGui::Checkbox("Fullscreen", &settings.fullscreen);
    } else {
        // The saved choice is kept for a browser that has it, but not offered here.
        ImGui::BeginDisabled();
        bool off = false;
        ImGui::Checkbox("Fullscreen", &off);
        ImGui::EndDisabled();
    }
    ImGui::PopItemWidth();
    ImGui::Spacing();
    if (ImGui::Button("Back", ImVec2(ImGui::GetContentRegionAvail().x, 64.0f * unit))) {
        menu.ShowSettingsPage(false);
    }
    // Leaving the page in the same frame as an edit still reports the edit.
    return changed ? PauseMenu::Choice::SettingsChanged : PauseMenu::Choice::None;
}

} // namespace

// Returns None while the menu is closed, and draws nothing. A null font keeps the current one,
// with a larger scale to suit it.
PauseMenu::Choice DrawPauseMenu(PauseMenu& menu, ImVec2 min, ImVec2 max, ImFont* font,
                                PlayerSettings& settings, bool canFullscreen) {
    if (!menu.IsOpen()) {
        return PauseMenu::Choice::None;
    }
    // The frozen game, dimmed.
    ImGui::GetBackgroundDrawList()->AddRectFilled(min, max, IM_COL32(0, 0, 0, 140));

    const float width = max.x - min.x;
    const float height = max.y - min.y;
    // Sizes follow the picture, so the menu reads the same in a small or a large window.
    const float unit = std::max(height / 960.0f, 0.35f);
    // At 960 high the unit is 1 and at 720 it is 0.75; below 336 it stays at 0.35 to remain
    // readable. A 540 by 960 picture gives a width of 460, while a narrower one is held to 86
    // percent. The height of 0 lets the window fit its content.
    const ImVec2 size(std::min(width * 0.86f, 460.0f * unit), 0);
    ImGui::SetNextWindowPos(ImVec2(min.x + width * 0.5f, min.y + height * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 18.0f * unit);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 12.0f * unit);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24.0f * unit, 24.0f * unit));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12.0f * unit, 14.0f * unit));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(28, 34, 48, 235));
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(242, 140, 51, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(250, 166, 84, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, IM_COL32(214, 112, 30, 255));
    if (font != nullptr) {
        ImGui::PushFont(font);
    }
    PauseMenu::Choice choice = PauseMenu::Choice::None;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin("Paused", nullptr, flags)) {
        // The label font is loaded large; scale it to about 30 points at 960 high.
        ImGui::SetWindowFontScale(font != nullptr ? 0.46f * unit : 2.0f * unit);
        choice = menu.OnSettingsPage() ? DrawSettings(menu, unit, settings, canFullscreen)
                                       : DrawMain(menu, unit);
    }
    // ImGui wants End after Begin whatever Begin returned, so it stands outside the condition.
    ImGui::End();
    if (font != nullptr) {
        ImGui::PopFont();
    }
    // The counts must equal the pushes above, or the style would leak into later windows.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(4);
    return choice;
}

} // namespace Engine
