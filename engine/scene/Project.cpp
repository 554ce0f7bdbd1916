#include "engine/scene/Project.h"

#include "engine/scene/JsonPositions.h"

#include <cstdint>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <sstream>

namespace Engine {

namespace {
// More than any game ships; a longer list would only make the start-up check slow.
constexpr size_t kMaxScenes = 1000;

[[noreturn]] void Fail(const std::string& text, const std::string& pointer, std::string reason) {
    const JsonPositions positions(text);
    const auto pos = positions.Find(pointer);
    throw ContentException(
        ContentError{"project.json", pos.line, pos.column, pointer, std::move(reason)});
}
} // namespace

Project Project::Load(const std::filesystem::path& contentDir) {
    Project p;
    p.contentDir_ = contentDir;
    std::ifstream in(contentDir / "project.json", std::ios::binary);
    if (!in) {
        throw ContentException(ContentError{(contentDir / "project.json").string(), 0, 0, "",
                                            "cannot read the project file"});
    }
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    p.raw_ = ParseContentJson(text, "project.json");
    const Json& j = p.raw_;
    if (!j.is_object()) {
        Fail(text, "", "expected an object");
    }
    if (!j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
        Fail(text, "/scenes", "the build list \"scenes\" must be a non-empty array of scene files");
    }
    if (j["scenes"].size() > kMaxScenes) {
        Fail(text, "/scenes",
             fmt::format("the build list has {} scenes; at most {} are allowed", j["scenes"].size(),
                         kMaxScenes));
    }
    // A scene is loaded by its name (a restart, a level by name), so a name must say which
    // file it means.
    std::map<std::string, size_t, std::less<>> byName;
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const Json& entry = j["scenes"][i];
        const std::string ptr = "/scenes/" + std::to_string(i);
        if (!entry.is_string()) {
            Fail(text, ptr, "expected a scene file name");
        }
        std::filesystem::path file;
        try {
            file = p.Resolve(entry.get<std::string>(), "project.json", ptr);
        } catch (const ContentException& e) {
            Fail(text, ptr, e.Error().reason);
        }
        SceneEntry scene{std::filesystem::path(entry.get<std::string>()).stem().string(),
                         std::filesystem::path(entry.get<std::string>())};
        if (auto [it, fresh] = byName.emplace(scene.name, i); !fresh) {
            Fail(text, ptr,
                 fmt::format("the scene name '{}' is taken twice: by '{}' (/scenes/{}) and by "
                             "'{}'; scenes are loaded by name, so their file names must differ",
                             scene.name, p.scenes_[it->second].file.string(), it->second,
                             scene.file.string()));
        }
        p.scenes_.push_back(std::move(scene));
    }
    if (j.contains("tags")) {
        if (!j["tags"].is_array()) {
            Fail(text, "/tags", "expected an array of tag names");
        }
        for (size_t i = 0; i < j["tags"].size(); ++i) {
            if (!j["tags"][i].is_string()) {
                Fail(text, "/tags/" + std::to_string(i), "expected a tag name");
            }
            if (!p.HasTag(j["tags"][i].get<std::string>())) {
                p.tags_.push_back(j["tags"][i].get<std::string>());
            }
        }
    }
    if (j.contains("layers")) {
        if (!j["layers"].is_object()) {
            Fail(text, "/layers", "expected an object from layer number to name");
        }
        for (auto it = j["layers"].begin(); it != j["layers"].end(); ++it) {
            int index = -1;
            try {
                index = std::stoi(it.key());
            } catch (const std::exception&) {
            }
            if (index < 0 || index > 31 || !it.value().is_string()) {
                Fail(text, "/layers/" + it.key(), "layers map numbers 0..31 to names");
            }
            p.layers_[static_cast<size_t>(index)] = it.value().get<std::string>();
        }
    }
    if (j.contains("fixedStep")) {
        if (!j["fixedStep"].is_number() || j["fixedStep"].get<float>() <= 0) {
            Fail(text, "/fixedStep", "expected a positive number of seconds");
        }
        p.fixedStep_ = j["fixedStep"].get<float>();
    }
    if (j.contains("screen")) {
        const Json& sc = j["screen"];
        if (!sc.is_array() || sc.size() != 2 || !sc[0].is_number_integer() ||
            !sc[1].is_number_integer() || sc[0].get<std::int64_t>() < 1 ||
            sc[1].get<std::int64_t>() < 1 || sc[0].get<std::int64_t>() > 100000 ||
            sc[1].get<std::int64_t>() > 100000) {
            Fail(text, "/screen", "expected [width, height] in pixels");
        }
        p.screen_ = glm::ivec2(sc[0].get<int>(), sc[1].get<int>());
    }
    return p;
}

int Project::SceneIndex(std::string_view name) const {
    for (size_t i = 0; i < scenes_.size(); ++i) {
        if (scenes_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Project::HasTag(std::string_view tag) const {
    for (const auto& t : tags_) {
        if (t == tag) {
            return true;
        }
    }
    return false;
}

int Project::LayerIndex(std::string_view name) const {
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (!layers_[i].empty() && layers_[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Project::FailAt(const std::string& pointer, std::string reason) const {
    // The parsed document keeps no positions; read the text again to find them.
    JsonPositions::Position pos;
    if (!contentDir_.empty()) {
        std::ifstream in(contentDir_ / "project.json", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        try {
            pos = JsonPositions(text.str()).Find(pointer);
        } catch (const std::exception&) {
            pos = {};
        }
    }
    throw ContentException(
        ContentError{"project.json", pos.line, pos.column, pointer, std::move(reason)});
}

std::filesystem::path Project::Resolve(const std::string& relative, const std::string& file,
                                       const std::string& field) const {
    const std::filesystem::path rel(relative);
    auto fail = [&](std::string reason) {
        throw ContentException(ContentError{file, 0, 0, field, std::move(reason)});
    };
    if (relative.empty()) {
        fail("an empty file name");
    }
    if (rel.is_absolute()) {
        fail("'" + relative +
             "' is an absolute path; content files are named relative to the content folder");
    }
    const std::filesystem::path normal = rel.lexically_normal();
    if (normal.empty() || *normal.begin() == "..") {
        fail("'" + relative + "' leads outside the content folder");
    }
    const std::filesystem::path full = contentDir_ / normal;
    // A link inside the folder must not lead out of it either.
    std::error_code ec;
    const auto base = std::filesystem::weakly_canonical(contentDir_, ec);
    const auto target = std::filesystem::weakly_canonical(full, ec);
    if (!ec) {
        const auto mismatch = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
        if (mismatch.first != base.end()) {
            fail("'" + relative + "' leads outside the content folder");
        }
    }
    return full;
}

} // namespace Engine
