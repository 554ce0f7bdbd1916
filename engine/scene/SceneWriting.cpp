/*
 * Turns a live scene into JSON text and hands it to a write callback supplied by the caller.
 * SaveFile calls Save, which runs SaveObject on each root; that recurses through the transform's
 * children and finds each component's fields through the type registry. Transform and field values
 * pass through Finite, whose ContentException abandons the whole walk and comes back from SaveFile
 * as a message.
 */
#include "engine/scene/SceneFiles.h"

#include "engine/core/Component.h"
#include "engine/scene/JsonPositions.h"
#include "engine/scene/JsonReader.h"

#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <map>
#include <sstream>
#include <unordered_map>
namespace Engine::SceneFiles {

namespace {
// Descends through arrays and objects to any depth; for an object the loop visits its values.
// Integers, strings, booleans, null and empty containers count as finite.
bool AllFinite(const Json& j) {
    if (j.is_number_float()) {
        return std::isfinite(j.get<double>());
    }
    if (j.is_structured()) {
        for (const Json& item : j) {
            if (!AllFinite(item)) {
                return false;
            }
        }
    }
    return true;
}

// JSON has no infinity or NaN (the writer would put null there, which no field reads
// back): a value that has become one cannot be saved, and says where it is.
const Json& Finite(const Json& value, const SceneObject& object, std::string_view what) {
    if (!AllFinite(value)) {
        throw ContentException(ContentError{
            "", 0, 0, Scene::PathOf(object) + "/" + std::string(what),
            "cannot save " + value.dump() +
                ": a scene file holds only finite numbers (the value has overflowed)"});
    }
    return value;
}

Json SaveObject(const SceneObject& object, const Project& project) {
    // Json keeps object keys sorted, so the file lists active first and transform last, whatever
    // the order of assignment here.
    Json entry = Json::object();
    entry["name"] = object.Name();
    entry["tag"] = object.Tag();
    const std::string& layer = project.LayerName(object.Layer());
    // A layer without a name is stored as its number, so an unnamed layer 9 gives 9.
    entry["layer"] = layer.empty() ? Json(object.Layer()) : Json(layer);
    entry["active"] = object.ActiveSelf();
    WriteContext ctx{&project};
    const Transform& t = object.GetTransform();
    entry["transform"] = {{"position", FieldCodec<glm::vec3>::Write(t.LocalPosition(), ctx)},
                          {"rotation", FieldCodec<glm::quat>::Write(t.LocalRotation(), ctx)},
                          {"scale", FieldCodec<glm::vec3>::Write(t.LocalScale(), ctx)}};
    Finite(entry["transform"], object, "transform");
    Json comps = Json::array();
    for (const auto& c : object.Components()) {
        const Component& component = *c;
        const TypeInfo* info = TypeRegistry::Find(typeid(component));
        // An unregistered type has no field list to write from, so its component is left out of
        // the file.
        if (info == nullptr) {
            continue;
        }
        Json ce = Json::object();
        ce["type"] = info->name;
        ce["enabled"] = c->Enabled();
        for (const FieldInfo& f : info->fields) {
            // selfConst casts to the concrete class before the pointer becomes void, because each
            // field accessor casts it straight back to that class.
            ce[f.name] =
                Finite(f.write(info->selfConst(c.get()), ctx), object, info->name + "/" + f.name);
        }
        comps.push_back(std::move(ce));
    }
    entry["components"] = std::move(comps);
    Json children = Json::array();
    for (const Transform* child : t.Children()) {
        children.push_back(SaveObject(child->GetSceneObject(), project));
    }
    entry["children"] = std::move(children);
    return entry;
}
} // namespace

Json Save(const Scene& scene, const Project& project) {
    Json objects = Json::array();
    for (const SceneObject* root : scene.Roots()) {
        objects.push_back(SaveObject(*root, project));
    }
    return Json{{"name", scene.Name()}, {"objects", std::move(objects)}};
}

std::optional<std::string> SaveFile(const Scene& scene, const Project& project,
                                    const std::filesystem::path& file, const WriteFileCall& write) {
    std::string text;
    try {
        // The whole text exists before write is called, so a value that cannot be saved leaves the
        // target file untouched.
        text = Save(scene, project).dump(2) + "\n";
    } catch (const ContentException& e) {
        return "cannot save the scene: " + e.Error().Describe();
    }
    if (auto reason = write(file, text)) {
        return "Cannot write the scene to " + file.string() + ": " + *reason;
    }
    return std::nullopt;
}

} // namespace Engine::SceneFiles
