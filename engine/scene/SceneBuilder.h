#pragma once

#include "engine/scene/SceneEntries.h"
#include "engine/scene/SceneReading.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine::SceneFiles {

// Builds one scene: its file's objects, the prefabs they instance (each file read once),
// then the references between them and the checks of whole components.
class Builder {
public:
    using Resolver = std::function<SceneObject*(std::string_view)>;

    Builder(const Project& project, Scene& scene) : project_(project), scene_(scene) {
        ctx_.deferred = &deferred_;
        ctx_.project = &project_;
    }

    void BuildFile(const ParsedFile& file);
    void ResolveRefs();
    void RunChecks();

    void Keep(std::unique_ptr<ParsedFile> f) { files_.push_back(std::move(f)); }

private:
    SceneObject& BuildObject(const ParsedFile& file, JsonValue entry, const std::string& ptr,
                             Transform* parent, const Resolver& resolve, int depth);

    void BuildChildren(const ParsedFile& file, const Members& members, const std::string& ptr,
                       SceneObject& parent, const Resolver& resolve, int depth);

    void ApplyObjectSettings(const ParsedFile& file, const Members& members, const std::string& ptr,
                             SceneObject& object);

    void ApplyTransform(const ParsedFile& file, JsonValue t, const std::string& ptr,
                        Transform& transform);

    void BuildComponent(const ParsedFile& file, JsonValue entry, const std::string& ptr,
                        SceneObject& object, const Resolver& resolve);

    // `again` for a read over what the prefab has set already.
    void ReadField(const ParsedFile& file, const TypeInfo& info, Component& component,
                   std::string_view name, JsonValue value, const std::string& ptr,
                   const Resolver& resolve, bool again);

    SceneObject& BuildPrefabInstance(const ParsedFile& file, const Members& members,
                                     const std::string& ptr, Transform* parent,
                                     const Resolver& resolve, int depth);

    void ApplyOverrides(const ParsedFile& file, JsonValue overrides, const std::string& ptr,
                        SceneObject& instance, const Resolver& resolve);

    // Looked up once per load for each name: a level names a handful of types many times.
    const TypeInfo* FindType(std::string_view name);

    // Each prefab file is read and parsed once per load, however often it is instanced.
    const ParsedFile& Prefab(const ParsedFile& file, const std::string& ptr,
                             const std::filesystem::path& path, const std::string& label);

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

} // namespace Engine::SceneFiles
