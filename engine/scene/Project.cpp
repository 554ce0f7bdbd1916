#include "engine/scene/Project.h"

#include "engine/scene/FileReadLog.h"
#include "engine/scene/JsonPositions.h"
#include "engine/scene/JsonReader.h"

#include <algorithm>
#include <cctype>

#include <cstdint>
#include <fmt/format.h>
#include <map>

namespace Engine {

namespace {
// The members project.json may have. A module that reads a section of its own through
// Raw() adds its name here.
constexpr std::string_view kKnownKeys[] = {"scenes",    "tags",   "layers",   "physics",
                                           "fixedStep", "screen", "analytics"};

bool HasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

// Edit distance, ignoring case: a key typed in the wrong case is the nearest of all.
size_t Distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Layer numbers are written as plain decimals, 0 to 31: "08", "+13" and "14abc" would
// each be read as some other layer than the one the author meant, or none.
int LayerNumber(std::string_view key) {
    if (key.empty() || key.size() > 2 || (key.size() > 1 && key[0] == '0')) {
        return -1;
    }
    int value = 0;
    for (char c : key) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value <= 31 ? value : -1;
}

std::filesystem::path CanonicalFolder(const std::filesystem::path& folder, std::string& problem) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(folder, ec);
    if (ec) {
        problem = ec.message();
    }
    return canonical;
}

// Whether none of the entries `normal` names below the real folder `base` is a link, so
// that the path cannot lead out of it: no more than one look at each entry, where working
// out the whole real path would look at every folder from the root down. False when an
// entry is a link or cannot be looked at; an entry that does not exist has nothing below it
// that could lead anywhere.
bool NoLinkBelow(const std::filesystem::path& base, const std::filesystem::path& normal) {
    std::filesystem::path at = base;
    for (const auto& part : normal) {
        at /= part;
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(at, ec);
        if (status.type() == std::filesystem::file_type::not_found) {
            return true;
        }
        if (ec || status.type() == std::filesystem::file_type::symlink) {
            return false;
        }
    }
    return true;
}
} // namespace

std::string Project::Nearest(std::string_view name, const std::vector<std::string_view>& known) {
    std::string_view best;
    size_t bestDistance = std::string_view::npos;
    for (std::string_view k : known) {
        const size_t d = Distance(name.substr(0, 256), k.substr(0, 256));
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return bestDistance <= std::max<size_t>(2, best.size() / 3) ? std::string(best) : std::string();
}

std::string Project::SuggestKey(std::string_view key) {
    return Nearest(key.substr(0, 64), {std::begin(kKnownKeys), std::end(kKnownKeys)});
}

ContentError Project::ErrorAt(const std::string& pointer, std::string reason) const {
    const auto pos = JsonPositions(text_).Find(pointer);
    return ContentError{"project.json", pos.line, pos.column, pointer, std::move(reason)};
}

Project Project::Load(const std::filesystem::path& contentDir) {
    Project p;
    p.contentDir_ = contentDir;
    // Where the folder really is, worked out once: every file the project names is checked
    // against it and read through it, so a folder moved or relinked later is not followed.
    p.folder_ = CanonicalFolder(contentDir, p.folderProblem_);
    p.opened_ = true;
    // Read as every file it names is: through the real folder, never through a link that
    // leads out of it.
    JsonFile file = ReadJsonFile(p.Resolve("project.json", "project.json", ""), "project.json",
                                 JsonKinds::kProject);
    p.text_ = std::move(file.text);
    p.raw_ = std::move(file.json);
    auto fail = [&p](const std::string& pointer, std::string reason) {
        throw ContentException(p.ErrorAt(pointer, std::move(reason)));
    };
    const Json& j = p.raw_;
    if (!j.is_object()) {
        fail("", "expected an object");
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(std::begin(kKnownKeys), std::end(kKnownKeys), it.key()) !=
            std::end(kKnownKeys)) {
            continue;
        }
        const std::string suggestion = SuggestKey(it.key());
        fail("/" + it.key(),
             "unknown key '" + it.key() + "'" +
                 (suggestion.empty() ? std::string("") : "; did you mean '" + suggestion + "'?"));
    }
    if (!j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
        fail("/scenes", "the build list \"scenes\" must be a non-empty array of scene files");
    }
    if (j["scenes"].size() > kMaxScenes) {
        fail("/scenes", fmt::format("the build list has {} scenes; at most {} are allowed",
                                    j["scenes"].size(), kMaxScenes));
    }
    // A scene is loaded by its name (a restart, a level by name), so a name must say which
    // file it means.
    std::map<std::string, size_t, std::less<>> byName;
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const Json& entry = j["scenes"][i];
        const std::string ptr = "/scenes/" + std::to_string(i);
        if (!entry.is_string()) {
            fail(ptr, "expected a scene file name");
        }
        try {
            p.Resolve(entry.get<std::string>(), "project.json", ptr);
        } catch (const ContentException& e) {
            fail(ptr, e.Error().reason);
        }
        SceneEntry scene{std::filesystem::path(entry.get<std::string>()).stem().string(),
                         std::filesystem::path(entry.get<std::string>())};
        if (auto [it, fresh] = byName.emplace(scene.name, i); !fresh) {
            fail(ptr,
                 fmt::format("the scene name '{}' is taken twice: by '{}' (/scenes/{}) and by "
                             "'{}'; scenes are loaded by name, so their file names must differ",
                             scene.name, p.scenes_[it->second].file.string(), it->second,
                             scene.file.string()));
        }
        p.scenes_.push_back(std::move(scene));
    }
    if (j.contains("tags")) {
        if (!j["tags"].is_array()) {
            fail("/tags", "expected an array of tag names");
        }
        for (size_t i = 0; i < j["tags"].size(); ++i) {
            const Json& tag = j["tags"][i];
            if (!tag.is_string() || tag.get_ref<const std::string&>().empty()) {
                fail("/tags/" + std::to_string(i), "expected a tag name");
            }
            if (HasNul(tag.get_ref<const std::string&>())) {
                fail("/tags/" + std::to_string(i), "a tag may not contain a NUL character");
            }
            if (!p.HasTag(tag.get<std::string>())) {
                p.tags_.push_back(tag.get<std::string>());
            }
        }
    }
    if (j.contains("layers")) {
        if (!j["layers"].is_object()) {
            fail("/layers", "expected an object from layer number to name");
        }
        for (auto it = j["layers"].begin(); it != j["layers"].end(); ++it) {
            const std::string ptr = "/layers/" + it.key();
            const int index = LayerNumber(it.key());
            if (index < 0) {
                fail(ptr, "'" + it.key() +
                              "' is not a layer number: layers are numbered 0 to 31, written "
                              "without sign or leading zeros");
            }
            if (!it.value().is_string()) {
                fail(ptr, "expected the layer's name");
            }
            if (HasNul(it.value().get_ref<const std::string&>())) {
                fail(ptr, "a layer name may not contain a NUL character");
            }
            p.layers_[static_cast<size_t>(index)] = it.value().get<std::string>();
        }
    }
    if (j.contains("fixedStep")) {
        const Json& step = j["fixedStep"];
        const double seconds = step.is_number() ? step.get<double>() : 0.0;
        if (!step.is_number() || !(seconds >= kMinFixedStep && seconds <= kMaxFixedStep)) {
            fail("/fixedStep", fmt::format("expected a number of seconds from {} to {}, got {}",
                                           kMinFixedStep, kMaxFixedStep, step.dump()));
        }
        p.fixedStep_ = static_cast<float>(seconds);
    }
    if (j.contains("screen")) {
        const Json& sc = j["screen"];
        if (!sc.is_array() || sc.size() != 2 || !sc[0].is_number_integer() ||
            !sc[1].is_number_integer() || sc[0].get<std::int64_t>() < 1 ||
            sc[1].get<std::int64_t>() < 1 || sc[0].get<std::int64_t>() > kMaxScreenSide ||
            sc[1].get<std::int64_t>() > kMaxScreenSide) {
            fail("/screen", "expected [width, height] in pixels");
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
    throw ContentException(ErrorAt(pointer, std::move(reason)));
}

std::filesystem::path Project::Folder() const {
    if (opened_) {
        return folderProblem_.empty() ? folder_ : std::filesystem::path();
    }
    std::string problem;
    std::filesystem::path folder = CanonicalFolder(contentDir_, problem);
    return problem.empty() ? folder : std::filesystem::path();
}

std::filesystem::path Project::Resolve(const std::string& relative, const std::string& file,
                                       const std::string& field) const {
    const std::filesystem::path rel(relative);
    auto fail = [&](std::string reason) {
        FileReadLog::Unresolved(relative);
        throw ContentException(ContentError{file, 0, 0, field, std::move(reason)});
    };
    if (relative.empty()) {
        fail("an empty file name");
    }
    if (HasNul(relative)) {
        fail("a file name may not contain a NUL character");
    }
    if (rel.is_absolute()) {
        fail("'" + relative +
             "' is an absolute path; content files are named relative to the content folder");
    }
    const std::filesystem::path normal = rel.lexically_normal();
    if (normal.empty() || *normal.begin() == "..") {
        fail("'" + relative + "' leads outside the content folder");
    }
    // A link inside the folder must not lead out of it either. When that cannot be decided,
    // the file is not read.
    std::string problem;
    std::filesystem::path unopened;
    if (!opened_) {
        unopened = CanonicalFolder(contentDir_, problem);
    }
    if (!folderProblem_.empty() || !problem.empty()) {
        fail("cannot tell where the content folder leads (" +
             (problem.empty() ? folderProblem_ : problem) + "), so '" + relative + "' is not read");
    }
    const std::filesystem::path& base = opened_ ? folder_ : unopened;
    const std::filesystem::path full = base / normal;
    if (NoLinkBelow(base, normal)) {
        return full;
    }
    std::error_code ec;
    const auto target = std::filesystem::weakly_canonical(full, ec);
    if (ec) {
        fail("cannot tell where '" + relative + "' leads (" + ec.message() +
             "), so it is not read");
    }
    const auto mismatch = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    if (mismatch.first != base.end()) {
        fail("'" + relative + "' leads outside the content folder");
    }
    return full;
}

} // namespace Engine
