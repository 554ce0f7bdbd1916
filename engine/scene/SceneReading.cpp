#include "engine/scene/SceneReading.h"

#include "engine/core/Component.h"
#include "engine/scene/JsonPositions.h"
#include "engine/scene/RegularFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <fmt/format.h>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>

namespace Engine::SceneFiles {

namespace {

// More objects than any level needs; a few small prefabs that instance each other must
// not fan out into millions.
constexpr size_t kMaxObjects = 50000;

[[noreturn]] void Fail(const ParsedFile& file, const std::string& pointer, std::string reason) {
    const JsonPositions::Position pos = JsonPositions(file.text).Find(pointer);
    throw ContentException(
        ContentError{file.label, pos.line, pos.column, pointer, std::move(reason)});
}

bool HasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

// The members an object entry, a prefab instance or an override may have.
enum Member : std::uint8_t {
    kName,
    kTag,
    kLayer,
    kActive,
    kTransform,
    kComponents,
    kChildren,
    kPrefab,
    kOverrides,
    kPath,
    kType,
    kFields,
    kMemberCount
};
constexpr std::string_view kMemberNames[kMemberCount] = {
    "name",     "tag",    "layer",     "active", "transform", "components",
    "children", "prefab", "overrides", "path",   "type",      "fields"};
using MemberSet = std::uint32_t;
constexpr MemberSet Set(std::initializer_list<Member> members) {
    MemberSet set = 0;
    for (Member m : members) {
        set |= MemberSet{1} << m;
    }
    return set;
}
constexpr MemberSet kObjectMembers =
    Set({kName, kTag, kLayer, kActive, kTransform, kComponents, kChildren});
constexpr MemberSet kInstanceMembers =
    Set({kPrefab, kName, kTag, kLayer, kActive, kTransform, kOverrides, kChildren});
constexpr MemberSet kOverrideMembers =
    Set({kPath, kType, kFields, kName, kTag, kLayer, kActive, kTransform});

// An entry's members, found in one walk over its keys.
struct Members {
    JsonValue value[kMemberCount];
    std::string_view unknown; // the first key (in key order) the entry may not have
    bool hasUnknown = false;

    Members(JsonValue entry, MemberSet allowed) {
        for (size_t i = 0; i < entry.Size(); ++i) {
            const std::string_view key = entry.Key(i);
            int found = -1;
            for (int m = 0; m < kMemberCount; ++m) {
                if ((allowed >> m & 1) != 0 && kMemberNames[m] == key) {
                    found = m;
                    break;
                }
            }
            if (found >= 0) {
                value[found] = entry.Member(i);
            } else if (!hasUnknown) {
                unknown = key;
                hasUnknown = true;
            }
        }
    }
    bool Has(Member m) const { return value[m].Exists(); }
    JsonValue operator[](Member m) const { return value[m]; }
};

std::string Join(const std::string& ptr, std::string_view key) {
    std::string out;
    out.reserve(ptr.size() + 1 + key.size());
    out += ptr;
    out += '/';
    out += key;
    return out;
}

std::string Join(const std::string& ptr, std::string_view member, size_t index) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    std::string out;
    out.reserve(ptr.size() + member.size() + 2 + static_cast<size_t>(end - digits));
    out += ptr;
    out += '/';
    out += member;
    out += '/';
    out.append(digits, end);
    return out;
}

// The fast way for the common value, an array of three numbers that fit a float; false
// for anything else, which the codec reads (and names what is wrong with).
bool ReadPlainVec3(JsonValue v, glm::vec3& out) {
    if (!v.IsArray() || v.Size() != 3) {
        return false;
    }
    glm::vec3 read{};
    for (int i = 0; i < 3; ++i) {
        const JsonValue item = v.Item(static_cast<size_t>(i));
        if (!item.IsNumber()) {
            return false;
        }
        const double d = item.Double();
        if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) {
            return false;
        }
        read[i] = static_cast<float>(d);
    }
    out = read;
    return true;
}

class Builder {
public:
    Builder(const Project& project, Scene& scene) : project_(project), scene_(scene) {
        ctx_.deferred = &deferred_;
        ctx_.project = &project_;
    }

    void BuildFile(const ParsedFile& file) {
        const JsonValue root = file.doc.Root();
        if (!root.IsObject()) {
            Fail(file, "", "a scene file is an object with an \"objects\" array");
        }
        for (size_t i = 0; i < root.Size(); ++i) {
            if (root.Key(i) != "objects" && root.Key(i) != "name") {
                Fail(file, Join("", root.Key(i)), "unknown member of a scene file");
            }
        }
        JsonValue objects;
        const bool hasObjects = root.Find("objects", objects);
        if (!hasObjects || !objects.IsArray()) {
            Fail(file, hasObjects ? "/objects" : "", "a scene file needs an \"objects\" array");
        }
        const Resolver resolve = [this](std::string_view path) { return scene_.Find(path); };
        for (size_t i = 0; i < objects.Size(); ++i) {
            BuildObject(file, objects.Item(i), "/objects/" + std::to_string(i), nullptr, resolve,
                        0);
        }
    }

    void ResolveRefs() {
        for (const auto& ref : deferred_) {
            if (!ref.assign) {
                continue; // replaced by a later read of the same field
            }
            const auto* file = static_cast<const ParsedFile*>(ref.file);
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

    void Keep(std::unique_ptr<ParsedFile> f) { files_.push_back(std::move(f)); }

private:
    using Resolver = std::function<SceneObject*(std::string_view)>;
    // A component whose type checks it once the scene is complete.
    struct Pending {
        const Component* component = nullptr;
        const TypeInfo* info = nullptr;
        const ParsedFile* file = nullptr;
        std::string pointer;
    };
    // The entries of deferred_ that one read of one component field made.
    struct FieldKey {
        const Component* component;
        const FieldInfo* field;
        bool operator==(const FieldKey&) const = default;
    };
    struct FieldKeyHash {
        size_t operator()(const FieldKey& k) const {
            return std::hash<const void*>()(k.component) * 31 + std::hash<const void*>()(k.field);
        }
    };
    struct Range {
        size_t begin, end;
    };

    SceneObject& BuildObject(const ParsedFile& file, JsonValue entry, const std::string& ptr,
                             Transform* parent, const Resolver& resolve, int depth) {
        if (!entry.IsObject()) {
            Fail(file, ptr, "an object entry must be a JSON object");
        }
        if (entry.Contains("prefab")) {
            return BuildPrefabInstance(file, Members(entry, kInstanceMembers), ptr, parent, resolve,
                                       depth);
        }
        const Members members(entry, kObjectMembers);
        if (members.hasUnknown) {
            Fail(file, Join(ptr, members.unknown), "unknown member of an object entry");
        }
        const JsonValue name = members[kName];
        if (!name.Exists() || !name.IsString()) {
            Fail(file, name.Exists() ? ptr + "/name" : ptr, "an object needs a \"name\" string");
        }
        if (++objectCount_ > kMaxObjects) {
            Fail(file, ptr,
                 fmt::format("the scene makes more than {} objects (prefab instances included)",
                             kMaxObjects));
        }
        SceneObject& object =
            scene_.Add(std::make_unique<SceneObject>(std::string(name.String()), scene_));
        object.BeginBuilding();
        if (parent != nullptr) {
            object.GetTransform().SetParent(parent, false);
        }
        ApplyObjectSettings(file, members, ptr, object);
        if (const JsonValue comps = members[kComponents]; comps.Exists()) {
            if (!comps.IsArray()) {
                Fail(file, ptr + "/components", "expected an array of components");
            }
            for (size_t i = 0; i < comps.Size(); ++i) {
                BuildComponent(file, comps.Item(i), Join(ptr, "components", i), object, resolve);
            }
        }
        BuildChildren(file, members, ptr, object, resolve, depth);
        return object;
    }

    void BuildChildren(const ParsedFile& file, const Members& members, const std::string& ptr,
                       SceneObject& parent, const Resolver& resolve, int depth) {
        const JsonValue children = members[kChildren];
        if (!children.Exists()) {
            return;
        }
        if (!children.IsArray()) {
            Fail(file, ptr + "/children", "expected an array of objects");
        }
        for (size_t i = 0; i < children.Size(); ++i) {
            BuildObject(file, children.Item(i), Join(ptr, "children", i), &parent.GetTransform(),
                        resolve, depth);
        }
    }

    void ApplyObjectSettings(const ParsedFile& file, const Members& members, const std::string& ptr,
                             SceneObject& object) {
        if (const JsonValue name = members[kName]; name.Exists()) {
            if (!name.IsString()) {
                Fail(file, ptr + "/name", "expected a string");
            }
            if (HasNul(name.String())) {
                Fail(file, ptr + "/name", "a name may not contain a NUL character");
            }
            if (object.Name() != name.String()) {
                object.SetName(std::string(name.String()));
            }
        }
        if (const JsonValue tag = members[kTag]; tag.Exists()) {
            if (!tag.IsString()) {
                Fail(file, ptr + "/tag", "expected a string");
            }
            if (!project_.HasTag(tag.String())) {
                Fail(file, ptr + "/tag",
                     fmt::format("unknown tag '{}' (tags are listed in project.json)",
                                 tag.String()));
            }
            object.SetTag(std::string(tag.String()));
        }
        if (const JsonValue layer = members[kLayer]; layer.Exists()) {
            int index = -1;
            if (layer.IsString()) {
                index = project_.LayerIndex(layer.String());
            } else if (layer.IsInteger()) {
                // Read wide, so that a huge number cannot wrap onto a real layer.
                const std::int64_t wide = layer.Int64();
                index = wide < 0 || wide > 31 ? -1 : static_cast<int>(wide);
            } else {
                Fail(file, ptr + "/layer", "expected a layer name or number");
            }
            if (index < 0 || index > 31) {
                Fail(file, ptr + "/layer", "unknown layer " + layer.ToJson().dump());
            }
            object.SetLayer(index);
        }
        if (const JsonValue active = members[kActive]; active.Exists()) {
            if (!active.IsBool()) {
                Fail(file, ptr + "/active", "expected true or false");
            }
            object.SetActiveWhileBuilding(active.Bool());
        }
        if (const JsonValue transform = members[kTransform]; transform.Exists()) {
            ApplyTransform(file, transform, ptr + "/transform", object.GetTransform());
        }
    }

    void ApplyTransform(const ParsedFile& file, JsonValue t, const std::string& ptr,
                        Transform& transform) {
        if (!t.IsObject()) {
            Fail(file, ptr, "expected an object with position, rotation and scale");
        }
        glm::vec3 position = transform.LocalPosition();
        glm::quat rotation = transform.LocalRotation();
        glm::vec3 scale = transform.LocalScale();
        for (size_t i = 0; i < t.Size(); ++i) {
            const std::string_view key = t.Key(i);
            try {
                glm::vec3 plain{};
                if (key == "position") {
                    if (!ReadPlainVec3(t.Member(i), position)) {
                        FieldCodec<glm::vec3>::Read(position, t.Member(i).ToJson(), ctx_);
                    }
                } else if (key == "rotation") {
                    if (ReadPlainVec3(t.Member(i), plain)) {
                        rotation = QuatFromEulerDegrees(plain);
                    } else {
                        FieldCodec<glm::quat>::Read(rotation, t.Member(i).ToJson(), ctx_);
                    }
                } else if (key == "scale") {
                    if (!ReadPlainVec3(t.Member(i), scale)) {
                        FieldCodec<glm::vec3>::Read(scale, t.Member(i).ToJson(), ctx_);
                    }
                } else {
                    Fail(file, Join(ptr, key), "unknown member of a transform");
                }
            } catch (const FieldError& e) {
                Fail(file, Join(ptr, key), e.what());
            }
        }
        transform.SetLocal(position, rotation, scale);
    }

    void BuildComponent(const ParsedFile& file, JsonValue entry, const std::string& ptr,
                        SceneObject& object, const Resolver& resolve) {
        if (!entry.IsObject()) {
            Fail(file, ptr, "a component entry must be a JSON object");
        }
        JsonValue type;
        const bool hasType = entry.Find("type", type);
        if (!hasType || !type.IsString()) {
            Fail(file, hasType ? ptr + "/type" : ptr, "a component needs a \"type\" string");
        }
        const TypeInfo* info = FindType(type.String());
        if (info == nullptr) {
            Fail(file, ptr + "/type", fmt::format("unknown component type '{}'", type.String()));
        }
        Component* component = info->add(object);
        if (info->check) {
            checks_.push_back({component, info, &file, ptr});
        }
        for (size_t i = 0; i < entry.Size(); ++i) {
            if (entry.Key(i) == "type") {
                continue;
            }
            ReadField(file, *info, *component, entry.Key(i), entry.Member(i),
                      Join(ptr, entry.Key(i)), resolve, false);
        }
    }

    // `again` for a read over what the prefab has set already.
    void ReadField(const ParsedFile& file, const TypeInfo& info, Component& component,
                   std::string_view name, JsonValue value, const std::string& ptr,
                   const Resolver& resolve, bool again) {
        if (name == "enabled") {
            if (!value.IsBool()) {
                Fail(file, ptr, "expected true or false");
            }
            component.SetEnabled(value.Bool());
            return;
        }
        const FieldInfo* field = info.FindField(name);
        if (field == nullptr) {
            Fail(file, ptr, "unknown field of " + info.name);
        }
        // What the first read left waiting must not land afterwards: not over the
        // override's value, and not into list storage that the second read has replaced.
        const FieldKey key{&component, field};
        if (again) {
            if (auto it = waitingRefs_.find(key); it != waitingRefs_.end()) {
                for (size_t i = it->second.begin; i < it->second.end; ++i) {
                    deferred_[i].assign = nullptr;
                }
                waitingRefs_.erase(it);
            }
        }
        const size_t before = deferred_.size();
        ctx_.resolve = resolve;
        ctx_.pointer = ptr;
        ctx_.file = &file;
        try {
            field->read(info.self(&component), value.ToJson(), ctx_);
        } catch (const FieldError& e) {
            Fail(file, ctx_.pointer, e.what());
        }
        if (deferred_.size() > before) {
            waitingRefs_[key] = Range{before, deferred_.size()};
        }
    }

    SceneObject& BuildPrefabInstance(const ParsedFile& file, const Members& members,
                                     const std::string& ptr, Transform* parent,
                                     const Resolver& resolve, int depth) {
        if (depth > 16) {
            Fail(file, ptr + "/prefab",
                 "prefabs nest more than 16 deep (does one include itself?)");
        }
        if (members.hasUnknown) {
            Fail(file, Join(ptr, members.unknown), "unknown member of a prefab instance");
        }
        const JsonValue prefabName = members[kPrefab];
        if (!prefabName.IsString()) {
            Fail(file, ptr + "/prefab", "expected the prefab's file name");
        }
        const std::string label(prefabName.String());
        std::filesystem::path path;
        try {
            path = project_.Resolve(label, file.label, ptr + "/prefab");
        } catch (const ContentException& e) {
            Fail(file, ptr + "/prefab", e.Error().reason);
        }
        const ParsedFile& prefab = Prefab(file, ptr + "/prefab", path, label);
        // Paths inside a prefab are relative to the instance's root, which the references
        // read inside it keep until the scene is complete.
        SceneObject*& root = instanceRoots_.emplace_back(nullptr);
        // "/A/B" names an object of the scene outside the prefab.
        const Resolver inner = [slot = &root, this](std::string_view p) -> SceneObject* {
            if (!p.empty() && p.front() == '/') {
                return scene_.Find(p);
            }
            return *slot ? FindBelow(**slot, p) : nullptr;
        };
        SceneObject& instance =
            BuildObject(prefab, prefab.doc.Root(), "", parent, inner, depth + 1);
        root = &instance;
        ApplyObjectSettings(file, members, ptr, instance);
        if (const JsonValue overrides = members[kOverrides]; overrides.Exists()) {
            ApplyOverrides(file, overrides, ptr + "/overrides", instance, resolve);
        }
        // Objects the scene adds below the instance belong to the scene's file.
        BuildChildren(file, members, ptr, instance, resolve, depth);
        return instance;
    }

    void ApplyOverrides(const ParsedFile& file, JsonValue overrides, const std::string& ptr,
                        SceneObject& instance, const Resolver& resolve) {
        if (!overrides.IsArray()) {
            Fail(file, ptr, "expected an array of overrides");
        }
        for (size_t i = 0; i < overrides.Size(); ++i) {
            const JsonValue o = overrides.Item(i);
            const std::string p = ptr + "/" + std::to_string(i);
            if (!o.IsObject()) {
                Fail(file, p, "an override must be a JSON object");
            }
            const Members members(o, kOverrideMembers);
            const JsonValue pathValue = members[kPath];
            const bool hasPath = pathValue.Exists();
            if (hasPath && !pathValue.IsString()) {
                Fail(file, p + "/path", "expected a path inside the prefab");
            }
            const std::string path = hasPath ? std::string(pathValue.String()) : "";
            SceneObject* target = FindBelow(instance, path);
            if (target == nullptr) {
                Fail(file, p + "/path", "no object at '" + path + "' in the prefab");
            }
            if (members.hasUnknown) {
                Fail(file, Join(p, members.unknown), "unknown member of an override");
            }
            ApplyObjectSettings(file, members, p, *target);
            const JsonValue fields = members[kFields];
            if (!fields.Exists()) {
                continue;
            }
            const JsonValue type = members[kType];
            if (!type.Exists() || !type.IsString()) {
                Fail(file, p, "an override with fields names the component \"type\"");
            }
            const std::string typeName(type.String());
            const TypeInfo* info = FindType(typeName);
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
            if (!fields.IsObject()) {
                Fail(file, p + "/fields", "expected an object of fields");
            }
            for (size_t m = 0; m < fields.Size(); ++m) {
                ReadField(file, *info, *component, fields.Key(m), fields.Member(m),
                          Join(p + "/fields", fields.Key(m)), resolve, true);
            }
        }
    }

    // Looked up once per load for each name: a level names a handful of types many times.
    const TypeInfo* FindType(std::string_view name) {
        auto it = types_.find(name);
        if (it == types_.end()) {
            it = types_.emplace(std::string(name), TypeRegistry::Find(name)).first;
        }
        return it->second;
    }

    // Each prefab file is read and parsed once per load, however often it is instanced.
    const ParsedFile& Prefab(const ParsedFile& file, const std::string& ptr,
                             const std::filesystem::path& path, const std::string& label) {
        const std::string key = path.lexically_normal().string();
        if (auto it = prefabs_.find(key); it != prefabs_.end()) {
            return *it->second;
        }
        FileRead read = ReadRegularFile(path, JsonKinds::kPrefab.maxBytes);
        if (read.status != FileRead::Status::Ok) {
            Fail(file, ptr,
                 fmt::format("prefab '{}': cannot read the {}: {}", label, JsonKinds::kPrefab.what,
                             read.reason));
        }
        try {
            files_.push_back(
                std::make_unique<ParsedFile>(label, std::move(read.text), JsonKinds::kPrefab));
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
    std::unordered_map<std::string, const ParsedFile*> prefabs_;
    std::map<std::string, const TypeInfo*, std::less<>> types_;
    std::vector<ReadContext::DeferredRef> deferred_;
    // Only reads that left references waiting are here; a second read of a field (a
    // prefab instance's override) looks for what the first left.
    std::unordered_map<FieldKey, Range, FieldKeyHash> waitingRefs_;
    std::vector<Pending> checks_;
    std::deque<SceneObject*> instanceRoots_;
    std::vector<std::unique_ptr<ParsedFile>> files_;
    // Shared by every field read, so that a read allocates nothing of its own.
    ReadContext ctx_;
};

} // namespace

std::unique_ptr<Scene> BuildScene(const Project& project, std::unique_ptr<ParsedFile> file,
                                  std::string name, int buildIndex) {
    auto scene = std::make_unique<Scene>(std::move(name), buildIndex);
    Builder builder(project, *scene);
    const ParsedFile& f = *file;
    builder.Keep(std::move(file));
    builder.BuildFile(f);
    builder.ResolveRefs();
    builder.RunChecks();
    return scene;
}

} // namespace Engine::SceneFiles
