#pragma once

#include "engine/core/Scene.h"
#include "engine/scene/JsonDocument.h"
#include "engine/scene/Project.h"

#include <memory>
#include <string>

namespace Engine::SceneFiles {

// A scene or prefab file while a scene is built from it: its text stays for the positions
// of errors and for the strings the document leaves in it.
struct ParsedFile {
    // Throws ContentException as ParseJson does.
    ParsedFile(std::string fileLabel, std::string fileText, const JsonKind& kind)
        : label(std::move(fileLabel)), text(std::move(fileText)), doc(text, label, kind) {}
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;

    std::string label;
    std::string text;
    JsonDocument doc;
};

// The scene a parsed scene file describes, with the prefabs it names read as it meets them.
// Throws ContentException; nothing is left behind.
std::unique_ptr<Scene> BuildScene(const Project& project, std::unique_ptr<ParsedFile> file,
                                  std::string name, int buildIndex);

} // namespace Engine::SceneFiles
