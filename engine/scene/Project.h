#pragma once

#include "engine/scene/TypeRegistry.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// content/project.json: the build list, tags, physics layers and settings, the default
// screen size.
class Project {
public:
    struct SceneEntry {
        std::string name;           // the file's stem
        std::filesystem::path file; // relative to the content folder
    };

    // What project.json may hold. More scenes than any game ships would only make the
    // start-up check slow; below the fixed step's range a frame would take too many steps to
    // finish, above it the physics would be too coarse to keep contacts.
    static constexpr size_t kMaxScenes = 1000;
    static constexpr double kMinFixedStep = 0.001;
    static constexpr double kMaxFixedStep = 0.1;
    static constexpr int kMaxScreenSide = 100000;

    Project() = default;
    // Throws ContentException.
    static Project Load(const std::filesystem::path& contentDir);

    const std::filesystem::path& ContentDir() const { return contentDir_; }
    // The folder the project's files are read from: the content folder's real path as it was
    // when the project was loaded (a link to it pointed elsewhere since is not followed), or
    // empty when that cannot be worked out (and then no file of it is read).
    std::filesystem::path Folder() const;
    const std::vector<SceneEntry>& BuildList() const { return scenes_; }
    int SceneIndex(std::string_view name) const;
    bool HasTag(std::string_view tag) const;
    const std::vector<std::string>& Tags() const { return tags_; }
    // -1 when there is no layer of that name.
    int LayerIndex(std::string_view name) const;
    const std::string& LayerName(int index) const { return layers_[static_cast<size_t>(index)]; }
    float FixedStep() const { return fixedStep_; }
    std::optional<glm::ivec2> Screen() const { return screen_; }
    // The whole file, for modules with settings of their own (physics, analytics).
    const Json& Raw() const { return raw_; }
    // An error about the value at `pointer` in project.json, with its line and column.
    ContentError ErrorAt(const std::string& pointer, std::string reason) const;
    // The known key nearest to an unknown one, or "" when none is near.
    static std::string SuggestKey(std::string_view key);
    // Of `known`, the name nearest to `name` (a slip of a few letters, any case), or "".
    static std::string Nearest(std::string_view name, const std::vector<std::string_view>& known);
    // Throws the ContentException for a bad value at `pointer` in the project file, with its
    // line and column.
    [[noreturn]] void FailAt(const std::string& pointer, std::string reason) const;
    // project.json as it was read ("" for a project made in code).
    const std::string& Text() const { return text_; }
    // A path inside the content folder, or a ContentException naming `file` when `relative`
    // would lead outside it.
    std::filesystem::path Resolve(const std::string& relative, const std::string& file,
                                  const std::string& field) const;

    // For tests building scenes in code.
    void AddTag(std::string tag) { tags_.push_back(std::move(tag)); }
    void SetLayerName(int index, std::string name) {
        layers_[static_cast<size_t>(index)] = std::move(name);
    }

private:
    std::filesystem::path contentDir_;
    // The content folder's real path, known once the project is loaded; a project made in
    // code works it out at each look.
    std::filesystem::path folder_;
    std::string folderProblem_; // why the real path could not be worked out
    bool opened_ = false;
    std::vector<SceneEntry> scenes_;
    std::vector<std::string> tags_{"Untagged", "Player", "MainCamera"};
    std::array<std::string, 32> layers_{"Default", "TransparentFX", "Ignore Raycast",
                                        "",        "Water",         "UI"};
    float fixedStep_ = 0.02f;
    std::optional<glm::ivec2> screen_;
    Json raw_ = Json::object();
    std::string text_; // project.json as read, for the positions of errors
};

} // namespace Engine
