#pragma once

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFile.h"
#include "engine/scene/TypeRegistry.h"

#include <memory>
#include <optional>
#include <string_view>

namespace Engine {

// The unit meshes a renderer can draw, each centred on its object's origin and one unit
// across; the capsule and the cylinder stand two units tall along y, as a capsule
// collider's defaults do; the plane is one unit square in x and z, facing +y.
enum class MeshKind { Cube, Sphere, Capsule, Plane, Cylinder };

// The unit mesh of that name ("cube", "sphere", ...; any case), or none.
std::optional<MeshKind> MeshKindNamed(std::string_view name);

template <> struct FieldCodec<MeshKind> {
    // "cube", "sphere", "capsule", "plane" or "cylinder".
    static void Read(MeshKind& kind, const Json& j, ReadContext&);
    static std::string Kind();
    static Json Schema();
    static Json Write(const MeshKind& kind, WriteContext&);
    static void Copy(const MeshKind& from, MeshKind& to, CopyContext&) { to = from; }
};

// Draws one mesh with one material.
class Renderer : public Component {
public:
    MeshKind Mesh() const { return _mesh; }
    void SetMesh(MeshKind mesh) { _mesh = mesh; }
    // A mesh from a glTF file of the content folder, drawn instead of `_mesh` when set.
    const MeshFileRef& FileMesh() const { return _meshFile; }

    // The material as set, possibly used by other renderers too; none when there is none.
    Material* SharedMaterial() const { return _material.get(); }
    const std::shared_ptr<Material>& SharedMaterialPtr() const { return _material; }
    void SetSharedMaterial(std::shared_ptr<Material> material);

    // This renderer's own material: on the first call a copy of the shared one (a white
    // one when it has none) is made and replaces it for this renderer alone, so changing
    // it changes no other renderer. Later calls return the same copy.
    Material& OwnMaterial();
    bool HasOwnMaterial() const { return _ownCopy; }

    static void Reflect(Fields<Renderer>& f);

private:
    MeshKind _mesh = MeshKind::Cube;
    MeshFileRef _meshFile;
    std::shared_ptr<Material> _material;
    bool _ownCopy = false;
};

} // namespace Engine
