// The glTF reader, from the bytes of a .gltf or .glb, in a small project whose mesh folder
// also holds a buffer file: a file it refuses gives one line naming the mesh; a file it
// accepts gives whole triangles with unit normals.
#include "engine/render/MeshFile.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <memory>

namespace {

const Engine::Project& Project() {
    static const Engine::Project project = [] {
        const auto dir = Fuzz::Scratch("mesh");
        Fuzz::WriteFile(dir / "content/project.json", R"({"scenes": ["scenes/Main.json"]})");
        Fuzz::WriteFile(dir / "content/scenes/Main.json", R"({"objects": []})");
        // Three positions of a triangle, then three indices (unsigned short).
        const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const unsigned short indices[3] = {0, 1, 2};
        std::string bin(reinterpret_cast<const char*>(positions), sizeof positions);
        bin.append(reinterpret_cast<const char*>(indices), sizeof indices);
        Fuzz::WriteFile(dir / "content/meshes/tri.bin", bin);
        Fuzz::WriteFile(dir / "outside.bin", bin);
        return Engine::Project::Load(dir / "content");
    }();
    return project;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = "meshes/Fuzz.gltf";
    try {
        const Engine::MeshFile mesh =
            Engine::MeshFile::Parse(Project(), Fuzz::Text(data, size), name);
        if (mesh.vertices.empty() || mesh.vertices.size() % 3 != 0) {
            Fuzz::Broken("a mesh read with no whole triangles",
                         std::to_string(mesh.vertices.size()));
        }
        for (const Engine::MeshVertex& v : mesh.vertices) {
            const float length = glm::length(v.normal);
            if (!(std::abs(length - 1.0f) <= 1e-3f)) {
                Fuzz::Broken("a normal that is not a unit vector",
                             std::to_string(length) + " " + std::to_string(v.normal.x) + " " +
                                 std::to_string(v.normal.y) + " " + std::to_string(v.normal.z));
            }
        }
    } catch (const Engine::FieldError& e) {
        const std::string what = e.what();
        if (what.find(name) == std::string::npos || what.find('\n') != std::string::npos) {
            Fuzz::Broken("a refusal that does not name the mesh on one line", what);
        }
    }
    return 0;
}
