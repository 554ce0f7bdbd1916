#pragma once

#include "engine/render/MeshVertex.h"
#include "engine/scene/TypeRegistry.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Project;

// A mesh made for the project and kept in the content folder as a glTF file (.gltf with
// its buffers embedded or beside it, or .glb): every triangle primitive of every mesh in
// the file, in the file's own coordinates (node transforms are not applied), with its
// normals (flat ones when the file has none).
struct MeshFile {
    std::string path;                 // as named, relative to the content folder
    std::vector<MeshVertex> vertices; // three per triangle

    // Reads `name` from the project's content folder (ContentFile's rules, at most
    // ContentLimits::kMesh). Throws FieldError naming the file and the reason.
    static MeshFile Load(const Project& project, const std::string& name);
    // From the bytes of `name` already read (glTF's JSON or a .glb, told apart by their
    // first bytes); a buffer it names is read from the project beside `name`.
    static MeshFile Parse(const Project& project, std::string_view bytes, const std::string& name);
};

using MeshFileRef = std::shared_ptr<const MeshFile>;

template <> struct FieldCodec<MeshFileRef> {
    // The path of a glTF file in the content folder, or null for none.
    static void Read(MeshFileRef& mesh, const Json& j, ReadContext& ctx);
    static std::string Kind() { return "glTF file path or null"; }
    static Json Schema() { return {{"type", {"string", "null"}}}; }
    static Json Write(const MeshFileRef& mesh, WriteContext&);
    static void Copy(const MeshFileRef& from, MeshFileRef& to, CopyContext&) { to = from; }
};

} // namespace Engine
