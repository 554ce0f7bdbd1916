#include "engine/scene/SceneFiles.h"

#include "engine/core/Component.h"
#include "engine/scene/JsonPositions.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/RegularFile.h"

#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <map>
#include <sstream>
#include <unordered_map>

namespace Engine::SceneFiles {

namespace {

// More objects than any level needs; a few small prefabs that instance each other must
// not fan out into millions.
constexpr size_t kMaxObjects = 50000;

struct FileState {
    std::string label;
    std::string text; // for the positions of errors
    Json json;
};

[[noreturn]] void Fail(const FileState& file, const std::string& pointer, std::string reason) {
    const JsonPositions::Position pos = JsonPositions(file.text).Find(pointer);
    throw ContentException(
        ContentError{file.label, pos.line, pos.column, pointer, std::move(reason)});
}

std::unique_ptr<FileState> ParseFile(std::string text, const std::string& label,
                                     const JsonKind& kind) {
    auto file = std::make_unique<FileState>();
    file->label = label;
    file->json = ParseJson(text, label, kind);
    file->text = std::move(text);
    return file;
}

bool HasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

class Builder {
public:
    Builder(const Project& project, Scene& scene) : project_(project), scene_(scene) {}

    void BuildFile(const FileState& file) {
        const Json& root = file.json;
        if (!root.is_object()) {
            Fail(file, "", "a scene file is an object with an \"objects\" array");
        }
        for (auto it = root.begin(); it != root.end(); ++it) {
            if (it.key() != "objects" && it.key() != "name") {
                Fail(file, "/" + it.key(), "unknown member of a scene file");
            }
        }
        if (!root.contains("objects") || !root["objects"].is_array()) {
            Fail(file, root.contains("objects") ? "/objects" : "",
                 "a scene file needs an \"objects\" array");
        }
        auto resolve = [this](std::string_view path) { return scene_.Find(path); };
        const Json& objects = root["objects"];
        for (size_t i = 0; i < objects.size(); ++i) {
            BuildObject(file, objects[i], "/objects/" + std::to_string(i), nullptr, resolve, 0);
        }
    }

    void ResolveRefs() {
        for (const auto& ref : deferred_) {
            if (!ref.assign) {
                continue; // replaced by a later read of the same field
            }
            const auto* file = static_cast<const FileState*>(ref.file);
            SceneObject* target = ref.resolve(ref.path);
            if (target == nullptr) {
                Fail(*file, ref.pointer, "no object at path '" + ref.path + "'");
            }
            try {
                ref.assign(target);
            } catch (const FieldError& e) {
                Fail(*file, ref.pointer, e.what());
            }
        }
    }

    void RunChecks() {
        for (const Pending& p : checks_) {
            try {
                p.info->check(*p.component);
            } catch (const InvalidField& e) {
                Fail(*p.file, p.pointer + "/" + e.Field(), e.what());
            }
        }
    }

private:
    using Resolver = std::function<SceneObject*(std::string_view)>;
    // A component whose type checks it once the scene is complete.
    struct Pending {
        const Component* component = nullptr;
        const TypeInfo* info = nullptr;
        const FileState* file = nullptr;
        std::string pointer;
    };
    std::vector<Pending> checks_;

    SceneObject& BuildObject(const FileState& file, const Json& entry, const std::string& ptr,
                             Transform* parent, const Resolver& resolve, int depth) {
        if (!entry.is_object()) {
            Fail(file, ptr, "an object entry must be a JSON object");
        }
        if (entry.contains("prefab")) {
            return BuildPrefabInstance(file, entry, ptr, parent, resolve, depth);
        }
        static const char* const kKnown[] = {"name",      "tag",        "layer",   "active",
                                             "transform", "components", "children"};
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (std::find_if(std::begin(kKnown), std::end(kKnown),
                             [&](const char* k) { return it.key() == k; }) == std::end(kKnown)) {
                Fail(file, ptr + "/" + it.key(), "unknown member of an object entry");
            }
        }
        if (!entry.contains("name") || !entry["name"].is_string()) {
            Fail(file, entry.contains("name") ? ptr + "/name" : ptr,
                 "an object needs a \"name\" string");
        }
        if (++objectCount_ > kMaxObjects) {
            Fail(file, ptr,
                 fmt::format("the scene makes more than {} objects (prefab instances included)",
                             kMaxObjects));
        }
        auto owned = std::make_unique<SceneObject>(entry["name"].get<std::string>(), scene_);
        SceneObject& object = scene_.Add(std::move(owned));
        object.BeginBuilding();
        if (parent != nullptr) {
            object.GetTransform().SetParent(parent, false);
        }
        ApplyObjectSettings(file, entry, ptr, object);
        if (entry.contains("components")) {
            const Json& comps = entry["components"];
            if (!comps.is_array()) {
                Fail(file, ptr + "/components", "expected an array of components");
            }
            for (size_t i = 0; i < comps.size(); ++i) {
                BuildComponent(file, comps[i], ptr + "/components/" + std::to_string(i), object,
                               resolve);
            }
        }
        BuildChildren(file, entry, ptr, object, resolve, depth);
        return object;
    }

    void BuildChildren(const FileState& file, const Json& entry, const std::string& ptr,
                       SceneObject& parent, const Resolver& resolve, int depth) {
        if (!entry.contains("children")) {
            return;
        }
        const Json& children = entry["children"];
        if (!children.is_array()) {
            Fail(file, ptr + "/children", "expected an array of objects");
        }
        for (size_t i = 0; i < children.size(); ++i) {
            BuildObject(file, children[i], ptr + "/children/" + std::to_string(i),
                        &parent.GetTransform(), resolve, depth);
        }
    }

    void ApplyObjectSettings(const FileState& file, const Json& entry, const std::string& ptr,
                             SceneObject& object) {
        if (entry.contains("name")) {
            if (!entry["name"].is_string()) {
                Fail(file, ptr + "/name", "expected a string");
            }
            if (HasNul(entry["name"].get_ref<const std::string&>())) {
                Fail(file, ptr + "/name", "a name may not contain a NUL character");
            }
            object.SetName(entry["name"].get<std::string>());
        }
        if (entry.contains("tag")) {
            const Json& tag = entry["tag"];
            if (!tag.is_string()) {
                Fail(file, ptr + "/tag", "expected a string");
            }
            if (!project_.HasTag(tag.get<std::string>())) {
                Fail(file, ptr + "/tag",
                     "unknown tag '" + tag.get<std::string>() +
                         "' (tags are listed in project.json)");
            }
            object.SetTag(tag.get<std::string>());
        }
        if (entry.contains("layer")) {
            const Json& layer = entry["layer"];
            int index = -1;
            if (layer.is_string()) {
                index = project_.LayerIndex(layer.get<std::string>());
            } else if (layer.is_number_integer()) {
                // Read wide, so that a huge number cannot wrap onto a real layer.
                const auto wide = layer.get<std::int64_t>();
                index = wide < 0 || wide > 31 ? -1 : static_cast<int>(wide);
            } else {
                Fail(file, ptr + "/layer", "expected a layer name or number");
            }
            if (index < 0 || index > 31) {
                Fail(file, ptr + "/layer", "unknown layer " + layer.dump());
            }
            object.SetLayer(index);
        }
        if (entry.contains("active")) {
            if (!entry["active"].is_boolean()) {
                Fail(file, ptr + "/active", "expected true or false");
            }
            object.SetActiveWhileBuilding(entry["active"].get<bool>());
        }
        if (entry.contains("transform")) {
            ApplyTransform(file, entry["transform"], ptr + "/transform", object.GetTransform());
        }
    }

    void ApplyTransform(const FileState& file, const Json& t, const std::string& ptr,
                        Transform& transform) {
        if (!t.is_object()) {
            Fail(file, ptr, "expected an object with position, rotation and scale");
        }
        ReadContext ctx;
        ctx.project = &project_;
        glm::vec3 position = transform.LocalPosition();
        glm::quat rotation = transform.LocalRotation();
        glm::vec3 scale = transform.LocalScale();
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string p = ptr + "/" + it.key();
            try {
                if (it.key() == "position") {
                    FieldCodec<glm::vec3>::Read(position, it.value(), ctx);
                } else if (it.key() == "rotation") {
                    FieldCodec<glm::quat>::Read(rotation, it.value(), ctx);
                } else if (it.key() == "scale") {
                    FieldCodec<glm::vec3>::Read(scale, it.value(), ctx);
                } else {
                    Fail(file, p, "unknown member of a transform");
                }
            } catch (const FieldError& e) {
                Fail(file, p, e.what());
            }
        }
        transform.SetLocal(position, rotation, scale);
    }

    void BuildComponent(const FileState& file, const Json& entry, const std::string& ptr,
                        SceneObject& object, const Resolver& resolve) {
        if (!entry.is_object()) {
            Fail(file, ptr, "a component entry must be a JSON object");
        }
        if (!entry.contains("type") || !entry["type"].is_string()) {
            Fail(file, entry.contains("type") ? ptr + "/type" : ptr,
                 "a component needs a \"type\" string");
        }
        const std::string typeName = entry["type"].get<std::string>();
        const TypeInfo* info = TypeRegistry::Find(typeName);
        if (info == nullptr) {
            Fail(file, ptr + "/type", "unknown component type '" + typeName + "'");
        }
        Component* component = info->add(object);
        if (info->check) {
            checks_.push_back({component, info, &file, ptr});
        }
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (it.key() == "type") {
                continue;
            }
            ReadField(file, *info, *component, it.key(), it.value(), ptr + "/" + it.key(), resolve);
        }
    }

    void ReadField(const FileState& file, const TypeInfo& info, Component& component,
                   const std::string& name, const Json& value, const std::string& ptr,
                   const Resolver& resolve) {
        if (name == "enabled") {
            if (!value.is_boolean()) {
                Fail(file, ptr, "expected true or false");
            }
            component.SetEnabled(value.get<bool>());
            return;
        }
        const FieldInfo* field = info.FindField(name);
        if (field == nullptr) {
            Fail(file, ptr, "unknown field of " + info.name);
        }
        // An override reads a field the prefab has set already. What the first read left
        // waiting must not land afterwards: not over the override's value, and not into
        // list storage that the second read has replaced.
        std::vector<size_t>& waiting = waitingRefs_[{&component, field}];
        for (size_t i : waiting) {
            deferred_[i].assign = nullptr;
        }
        waiting.clear();
        const size_t before = deferred_.size();
        ReadContext ctx;
        ctx.resolve = resolve;
        ctx.deferred = &deferred_;
        ctx.project = &project_;
        ctx.pointer = ptr;
        ctx.file = &file;
        try {
            field->read(info.self(&component), value, ctx);
        } catch (const FieldError& e) {
            Fail(file, ctx.pointer, e.what());
        }
        for (size_t i = before; i < deferred_.size(); ++i) {
            waiting.push_back(i);
        }
    }

    SceneObject& BuildPrefabInstance(const FileState& file, const Json& entry,
                                     const std::string& ptr, Transform* parent,
                                     const Resolver& resolve, int depth) {
        if (depth > 16) {
            Fail(file, ptr + "/prefab",
                 "prefabs nest more than 16 deep (does one include itself?)");
        }
        static const char* const kKnown[] = {"prefab", "name",      "tag",       "layer",
                                             "active", "transform", "overrides", "children"};
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (std::find_if(std::begin(kKnown), std::end(kKnown),
                             [&](const char* k) { return it.key() == k; }) == std::end(kKnown)) {
                Fail(file, ptr + "/" + it.key(), "unknown member of a prefab instance");
            }
        }
        if (!entry["prefab"].is_string()) {
            Fail(file, ptr + "/prefab", "expected the prefab's file name");
        }
        std::filesystem::path path;
        try {
            path =
                project_.Resolve(entry["prefab"].get<std::string>(), file.label, ptr + "/prefab");
        } catch (const ContentException& e) {
            Fail(file, ptr + "/prefab", e.Error().reason);
        }
        const FileState& prefab = Prefab(file, ptr + "/prefab", path, entry["prefab"]);
        // Paths inside a prefab are relative to the instance's root.
        auto root = std::make_shared<SceneObject*>(nullptr);
        // "/A/B" names an object of the scene outside the prefab.
        Resolver inner = [root, this](std::string_view p) -> SceneObject* {
            if (!p.empty() && p.front() == '/') {
                return scene_.Find(p);
            }
            return *root ? FindBelow(**root, p) : nullptr;
        };
        SceneObject& instance = BuildObject(prefab, prefab.json, "", parent, inner, depth + 1);
        *root = &instance;
        ApplyObjectSettings(file, entry, ptr, instance);
        if (entry.contains("overrides")) {
            ApplyOverrides(file, entry["overrides"], ptr + "/overrides", instance, resolve);
        }
        // Objects the scene adds below the instance belong to the scene's file.
        BuildChildren(file, entry, ptr, instance, resolve, depth);
        return instance;
    }

    void ApplyOverrides(const FileState& file, const Json& overrides, const std::string& ptr,
                        SceneObject& instance, const Resolver& resolve) {
        if (!overrides.is_array()) {
            Fail(file, ptr, "expected an array of overrides");
        }
        for (size_t i = 0; i < overrides.size(); ++i) {
            const Json& o = overrides[i];
            const std::string p = ptr + "/" + std::to_string(i);
            if (!o.is_object()) {
                Fail(file, p, "an override must be a JSON object");
            }
            if (o.contains("path") && !o["path"].is_string()) {
                Fail(file, p + "/path", "expected a path inside the prefab");
            }
            const std::string path = o.contains("path") ? o["path"].get<std::string>() : "";
            SceneObject* target = FindBelow(instance, path);
            if (target == nullptr) {
                Fail(file, p + "/path", "no object at '" + path + "' in the prefab");
            }
            for (auto it = o.begin(); it != o.end(); ++it) {
                static const char* const kKnown[] = {"path", "type",  "fields", "name",
                                                     "tag",  "layer", "active", "transform"};
                if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) {
                        return it.key() == k;
                    }) == std::end(kKnown)) {
                    Fail(file, p + "/" + it.key(), "unknown member of an override");
                }
            }
            ApplyObjectSettings(file, o, p, *target);
            if (o.contains("fields")) {
                if (!o.contains("type") || !o["type"].is_string()) {
                    Fail(file, p, "an override with fields names the component \"type\"");
                }
                const std::string typeName = o["type"].get<std::string>();
                const TypeInfo* info = TypeRegistry::Find(typeName);
                if (info == nullptr) {
                    Fail(file, p + "/type", "unknown component type '" + typeName + "'");
                }
                Component* component = nullptr;
                for (const auto& c : target->Components()) {
                    if (c->TypeName() == typeName) {
                        component = c.get();
                        break;
                    }
                }
                if (component == nullptr) {
                    Fail(file, p + "/type", "object '" + target->Name() + "' has no " + typeName);
                }
                const Json& fields = o["fields"];
                if (!fields.is_object()) {
                    Fail(file, p + "/fields", "expected an object of fields");
                }
                for (auto it = fields.begin(); it != fields.end(); ++it) {
                    ReadField(file, *info, *component, it.key(), it.value(),
                              p + "/fields/" + it.key(), resolve);
                }
            }
        }
    }

    // Each prefab file is read and parsed once per load, however often it is instanced.
    const FileState& Prefab(const FileState& file, const std::string& ptr,
                            const std::filesystem::path& path, const Json& name) {
        const std::string key = path.lexically_normal().string();
        if (auto it = prefabs_.find(key); it != prefabs_.end()) {
            return *it->second;
        }
        const std::string label = name.get<std::string>();
        try {
            JsonFile read = ReadJsonFile(path, label, JsonKinds::kPrefab);
            auto parsed = std::make_unique<FileState>();
            parsed->label = label;
            parsed->text = std::move(read.text);
            parsed->json = std::move(read.json);
            files_.push_back(std::move(parsed));
        } catch (const ContentException& e) {
            if (e.Error().line > 0) {
                throw; // a problem inside the prefab: reported where it stands
            }
            Fail(file, ptr, "prefab '" + label + "': " + e.Error().reason);
        }
        prefabs_.emplace(key, files_.back().get());
        return *files_.back();
    }

    const Project& project_;
    Scene& scene_;
    size_t objectCount_ = 0;
    std::map<std::string, const FileState*> prefabs_;
    std::vector<ReadContext::DeferredRef> deferred_;
    // Per component field, the entries of deferred_ its latest read made.
    std::map<std::pair<const Component*, const FieldInfo*>, std::vector<size_t>> waitingRefs_;
    std::vector<std::unique_ptr<FileState>> files_;

public:
    void Keep(std::unique_ptr<FileState> f) { files_.push_back(std::move(f)); }
};

} // namespace

namespace {
std::unique_ptr<Scene> Build(const Project& project, std::unique_ptr<FileState> file,
                             std::string name, int buildIndex) {
    auto scene = std::make_unique<Scene>(std::move(name), buildIndex);
    Builder builder(project, *scene);
    const FileState& f = *file;
    builder.Keep(std::move(file));
    builder.BuildFile(f);
    builder.ResolveRefs();
    builder.RunChecks();
    return scene;
}
} // namespace

std::unique_ptr<Scene> LoadText(const Project& project, std::string_view text,
                                const std::string& fileLabel, std::string name, int buildIndex) {
    return Build(project, ParseFile(std::string(text), fileLabel, JsonKinds::kScene),
                 std::move(name), buildIndex);
}

std::unique_ptr<Scene> Load(const Project& project, const std::filesystem::path& file,
                            std::string name, int buildIndex) {
    std::filesystem::path full;
    try {
        full = project.Resolve(file.string(), file.string(), "");
    } catch (const ContentException& e) {
        throw ContentException(ContentError{file.string(), 0, 0, "", e.Error().reason});
    }
    FileRead read = ReadRegularFile(full, JsonKinds::kScene.maxBytes);
    if (read.status != FileRead::Status::Ok) {
        const std::string reason = "cannot read the scene file: " + read.reason;
        // A scene of the build list is named in project.json: the fault is that entry's.
        const auto& list = project.BuildList();
        if (buildIndex >= 0 && static_cast<size_t>(buildIndex) < list.size() &&
            list[static_cast<size_t>(buildIndex)].file == file) {
            throw ContentException(project.ErrorAt("/scenes/" + std::to_string(buildIndex),
                                                   "'" + file.string() + "': " + reason));
        }
        throw ContentException(ContentError{file.string(), 0, 0, "", reason});
    }
    auto state = std::make_unique<FileState>();
    state->label = file.string();
    state->json = ParseJson(read.text, file.string(), JsonKinds::kScene);
    state->text = std::move(read.text);
    return Build(project, std::move(state), std::move(name), buildIndex);
}

} // namespace Engine::SceneFiles
