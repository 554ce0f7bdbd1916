// Prefab instances: the prefab's file read once per load, its objects built below the
// instance, the instance's own settings and the overrides of what the prefab set.
#include "engine/scene/SceneBuilder.h"

#include "engine/core/Component.h"
#include "engine/scene/RegularFile.h"

#include <fmt/format.h>

namespace Engine::SceneFiles {

// Builds the prefab's objects first, then lays the instance's settings, its overrides and its
// added children over them. Each step relies on the one before, so the order matters.
SceneObject& Builder::BuildPrefabInstance(const ParsedFile& file, const Members& members,
                                          const std::string& ptr, Transform* parent,
                                          const Resolver& resolve, int depth) {
    // depth counts prefabs around this one, not levels of the object tree. An instance in the
    // scene file enters with 0 and one inside its prefab with 1, so a prefab that includes itself
    // stops at 17 instead of recursing without end.
    if (depth > 16) {
        Fail(file, ptr + "/prefab", "prefabs nest more than 16 deep (does one include itself?)");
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
        // The error is raised again at the instance's "prefab" member, which gives it a line and
        // column in this file.
        Fail(file, ptr + "/prefab", e.Error().reason);
    }
    const ParsedFile& prefab = Prefab(file, ptr + "/prefab", path, label);
    // Paths inside a prefab are relative to the instance's root, which the references
    // read inside it keep until the scene is complete.
    SceneObject*& root = instanceRoots_.emplace_back(nullptr);
    // "/A/B" names an object of the scene outside the prefab.
    const Resolver inner = [slot = &root, this](std::string_view p) -> SceneObject* {
        // The leading slash is passed on to the scene's own lookup.
        if (!p.empty() && p.front() == '/') {
            return scene_.Find(p);
        }
        // The slot is read when a reference is resolved, not when the resolver is made; at that
        // time the root does not exist yet. instanceRoots_ is a deque because adding to its end
        // leaves the address of earlier slots valid.
        return *slot ? FindBelow(**slot, p) : nullptr;
    };
    // The prefab's root goes through BuildObject like other entries, so it may itself be an
    // instance. Pointers start again at "" because they now refer to the prefab's file.
    SceneObject& instance = BuildObject(prefab, prefab.doc.Root(), "", parent, inner, depth + 1);
    root = &instance;
    // Members the instance leaves out keep what the prefab set, including the parts of a transform
    // it does not name.
    ApplyObjectSettings(file, members, ptr, instance);
    // Applied before the scene's own children are added, so an override path can only find objects
    // that came from the prefab.
    if (const JsonValue overrides = members[kOverrides]; overrides.Exists()) {
        ApplyOverrides(file, overrides, ptr + "/overrides", instance, resolve);
    }
    // Objects the scene adds below the instance belong to the scene's file.
    BuildChildren(file, members, ptr, instance, resolve, depth);
    return instance;
}

void Builder::ApplyOverrides(const ParsedFile& file, JsonValue overrides, const std::string& ptr,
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
        // Without a "path" the search is made with an empty one, starting at the instance's root.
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
        // The first component of that type is taken, so a second one of the same type on the
        // object cannot be overridden.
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
            // Fields are written over those the prefab read. The last argument makes ReadField
            // drop references still waiting from that earlier read.
            ReadField(file, *info, *component, fields.Key(m), fields.Member(m),
                      Join(p + "/fields", fields.Key(m)), resolve, true);
        }
    }
}

const ParsedFile& Builder::Prefab(const ParsedFile& file, const std::string& ptr,
                                  const std::filesystem::path& path, const std::string& label) {
    // Normalizing makes different spellings share one entry: "ui/../hud.json" and "hud.json" are
    // read once. The label of the first use stays in the parsed file and appears in its errors.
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
        // An error without a line has no place inside the prefab, so it is reported at the
        // instance that asked for it.
        Fail(file, ptr, "prefab '" + label + "': " + e.Error().reason);
    }
    // The map points at the ParsedFile itself, not at its slot in files_, so the pointer stays
    // valid when the vector grows.
    prefabs_.emplace(key, files_.back().get());
    return *files_.back();
}

} // namespace Engine::SceneFiles
