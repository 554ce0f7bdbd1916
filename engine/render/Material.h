#pragma once

#include "engine/core/Object.h"
#include "engine/render/Color.h"

#include <memory>
#include <string>

namespace Engine {

class Project;

// What a renderer draws with: a main colour with alpha.
//
// A material asset (a file under the content folder, e.g. "materials/Guide.json") is
// loaded once per runtime, and every renderer that names it shares that one object, so a
// change of its colour shows on all of them. A material that is not an asset (written
// inline in a scene file, or a renderer's own copy) belongs to one renderer.
class Material final : public Object {
public:
    Material() = default;
    explicit Material(std::string name, Color color = {}) : name_(std::move(name)), color_(color) {}

    const std::string& Name() const override { return name_; }

    Color MainColor() const { return color_; }
    void SetMainColor(Color color) { color_ = color; }

    // The asset's path relative to the content folder; empty for a material of one renderer.
    const std::string& AssetPath() const { return assetPath_; }
    bool IsAsset() const { return !assetPath_.empty(); }

    // A new material with this one's values, belonging to no asset.
    std::shared_ptr<Material> Clone(std::string name) const;

    // File: {"color": [r, g, b, a]}. Throws FieldError with the reason.
    static std::shared_ptr<Material> FromJson(const Json& j, std::string name);
    Json ToJson(WriteContext& ctx) const;

private:
    friend struct MaterialAssets;
    std::string name_;
    Color color_;
    std::string assetPath_;
};

// The runtime's material assets, by path. Emptied when a runtime starts and ends.
struct MaterialAssets {
    // The shared material of `relative` (a path inside the content folder), read from its
    // file on first use. Throws FieldError when the file is missing or wrong.
    static std::shared_ptr<Material> Load(const Project& project, const std::string& relative);
    static int LoadedCount();
    static void Clear();
};

// In files a material is the path of an asset ("materials/Guide.json": shared), an inline
// object ({"color": [1, 0, 0, 0.5]}: this renderer's alone) or null.
template <> struct FieldCodec<std::shared_ptr<Material>> {
    static void Read(std::shared_ptr<Material>& m, const Json& j, ReadContext& ctx);
    static std::string Kind() { return "material file path, {color, ...} or null"; }
    static Json Schema() { return {{"type", {"string", "object", "null"}}}; }
    static Json Write(const std::shared_ptr<Material>& m, WriteContext& ctx);
    // A copied renderer shares an asset and gets its own copy of anything else.
    static void Copy(const std::shared_ptr<Material>& from, std::shared_ptr<Material>& to,
                     CopyContext&);
};

} // namespace Engine
