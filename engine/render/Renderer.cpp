/*
 * Turns mesh kinds into their content names and back, and manages whether a renderer uses a shared
 * material or a copy of its own. Reading, writing and the schema draw on one name table, and
 * _ownCopy records whether _material was made for this renderer alone.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Renderer, "Renderer", "Draws one mesh with one material.")

namespace {
// The order must match MeshKind: MeshKindNamed casts an index to the enum and Write uses the enum
// as an index.
constexpr const char* kMeshNames[] = {"cube", "sphere", "capsule", "plane", "cylinder"};
} // namespace

std::string FieldCodec<MeshKind>::Kind() {
    std::string names;
    for (const char* name : kMeshNames) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return "one of " + names;
}

Json FieldCodec<MeshKind>::Schema() {
    // Read without regard to case.
    std::string pattern;
    for (const char* name : kMeshNames) {
        pattern += pattern.empty() ? "^(" : "|";
        // Each letter becomes a pair, so "cube" adds [cC][uU][bB][eE] to the pattern.
        for (const char* c = name; *c != 0; ++c) {
            pattern += fmt::format("[{}{}]", *c, static_cast<char>(std::toupper(*c)));
        }
    }
    return {{"type", "string"}, {"pattern", pattern + ")$"}};
}

std::optional<MeshKind> MeshKindNamed(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (size_t i = 0; i < std::size(kMeshNames); ++i) {
        if (lower == kMeshNames[i]) {
            return static_cast<MeshKind>(i);
        }
    }
    return std::nullopt;
}

void FieldCodec<MeshKind>::Read(MeshKind& kind, const Json& j, ReadContext&) {
    if (!j.is_string()) {
        ThrowWrongType("a mesh: \"cube\", \"sphere\", \"capsule\", \"plane\" or \"cylinder\"", j);
    }
    if (const auto named = MeshKindNamed(j.get<std::string>())) {
        kind = *named;
        return;
    }
    throw FieldError("unknown mesh \"" + j.get<std::string>() +
                     "\" (cube, sphere, capsule, plane or cylinder)");
}

Json FieldCodec<MeshKind>::Write(const MeshKind& kind, WriteContext&) {
    return kMeshNames[static_cast<size_t>(kind)];
}

void Renderer::Reflect(Fields<Renderer>& f) {
    f.Field("_mesh", &Renderer::_mesh)
        .Field("_meshFile", &Renderer::_meshFile)
        .Field("_material", &Renderer::_material);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    _material = std::move(material);
    // Without this, OwnMaterial would hand out the newly shared material as if it were a private
    // copy.
    _ownCopy = false;
}

Material& Renderer::OwnMaterial() {
    if (!_ownCopy || !_material) {
        const std::string name = GetSceneObject().Name() + " (own)";
        // Only this renderer's pointer is replaced; other holders of the shared material keep the
        // original.
        _material = _material ? _material->Clone(name) : std::make_shared<Material>(name);
        _ownCopy = true;
    }
    return *_material;
}

} // namespace Engine
