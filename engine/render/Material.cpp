/*
 * Reads, writes and copies materials, and keeps one shared object per material file. The JSON form
 * decides ownership: a string goes through the MaterialAssets map and yields the shared object,
 * while an inline object becomes a new material outside the map. A non-empty assetPath_, set only
 * by Load, marks the shared kind, and Write and Copy branch on it.
 */
#include "engine/render/Material.h"

#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentFile.h"
#include "engine/scene/FileReadLog.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/Project.h"

#include <map>

namespace Engine {

namespace {
using AssetMap = std::map<std::string, std::shared_ptr<Material>, std::less<>>;

AssetMap& Assets() {
    // Never destroyed: materials are engine objects and must not outlive the object table
    // in static destruction; the runtime empties the map instead.
    static auto* assets = new AssetMap();
    return *assets;
}

// The value is never read; initialising it registers Clear with the runtime during static
// initialisation.
[[maybe_unused]] const bool kCache = RegisterRuntimeCache<&MaterialAssets::Clear>();
} // namespace

// Passes on only the name and the colour, so assetPath_ stays empty and the clone is not an asset.
// A field added to Material has to be carried over here as well.
std::shared_ptr<Material> Material::Clone(std::string name) const {
    return std::make_shared<Material>(std::move(name), color_);
}

std::shared_ptr<Material> Material::FromJson(const Json& j, std::string name) {
    if (!j.is_object()) {
        ThrowWrongType("a material object {\"color\": [r, g, b, a]}", j);
    }
    auto material = std::make_shared<Material>(std::move(name));
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "color") {
            // Without this member the material keeps the default colour.
            material->color_ = ReadColor(it.value());
        } else if (it.key() != "name") {
            throw FieldError("unknown member '" + it.key() + "' of a material");
        }
    }
    return material;
}

Json Material::ToJson(WriteContext& ctx) const {
    return Json{{"color", FieldCodec<Color>::Write(color_, ctx)}};
}

std::shared_ptr<Material> MaterialAssets::Load(const Project& project,
                                               const std::string& relative) {
    const std::filesystem::path full = ResolveContentFile(project, relative);
    // Normalised so that different spellings of one path, such as "materials/Guide.json" and
    // "materials/./Guide.json", meet in a single entry.
    const std::string key = full.lexically_normal().string();
    AssetMap& assets = Assets();
    // A hit returns before the file is read, so an edit on disk shows only after Clear has emptied
    // the map.
    if (auto it = assets.find(key); it != assets.end()) {
        FileReadLog::Reused(full);
        return it->second;
    }
    const std::string text =
        ReadContentBytes(full, relative, "material", JsonKinds::kMaterial.maxBytes);
    Json j;
    try {
        j = ParseJson(text, relative, JsonKinds::kMaterial);
    } catch (const ContentException& e) {
        // Reported at the field that names the material, with the place inside it.
        throw FieldError("in the material " + e.Error().Describe());
    }
    std::shared_ptr<Material> material;
    try {
        // An asset is named after its file: "materials/Guide.json" gives "Guide".
        material = Material::FromJson(j, full.stem().string());
    } catch (const FieldError& e) {
        throw FieldError("in the material '" + relative + "': " + e.what());
    }
    // Marks the material as an asset, under the spelling that first loaded it. The map is filled
    // only after parsing succeeds, so a failed load leaves no entry and the next request reads the
    // file again.
    material->assetPath_ = relative;
    assets.emplace(key, material);
    return material;
}

int MaterialAssets::LoadedCount() {
    return static_cast<int>(Assets().size());
}

void MaterialAssets::Clear() {
    // Drops only the map's references: a material still held elsewhere lives on, but the next Load
    // of its path creates a separate object.
    Assets().clear();
}

void FieldCodec<std::shared_ptr<Material>>::Read(std::shared_ptr<Material>& m, const Json& j,
                                                 ReadContext& ctx) {
    if (j.is_null()) {
        m.reset();
        return;
    }
    if (j.is_string()) {
        if (ctx.project == nullptr) {
            throw FieldError("a material asset needs a project to be read from");
        }
        m = MaterialAssets::Load(*ctx.project, j.get<std::string>());
        return;
    }
    if (j.is_object()) {
        // The name is looked up only after contains, since operator[] on a const Json requires the
        // member to exist.
        m = Material::FromJson(j, j.contains("name") && j["name"].is_string()
                                      ? j["name"].get<std::string>()
                                      : std::string("Material"));
        return;
    }
    ThrowWrongType("a material: the path of a material file, an object {\"color\": ...} or null",
                   j);
}

Json FieldCodec<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& m,
                                                  WriteContext& ctx) {
    if (!m) {
        return nullptr;
    }
    // An asset is written as its path alone, so a colour changed at run time is not saved through
    // this reference.
    if (m->IsAsset()) {
        return m->AssetPath();
    }
    return m->ToJson(ctx);
}

void FieldCodec<std::shared_ptr<Material>>::Copy(const std::shared_ptr<Material>& from,
                                                 std::shared_ptr<Material>& to, CopyContext&) {
    if (!from || from->IsAsset()) {
        to = from;
        return;
    }
    to = from->Clone(from->Name());
}

} // namespace Engine
