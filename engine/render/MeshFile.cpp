#include "engine/render/MeshFile.h"

#include "engine/scene/ContentFile.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#include <tiny_gltf.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cstring>

namespace Engine {

namespace {

// The accessor's elements as floats (`count` of `components` each), or as indices.
std::vector<float> ReadFloats(const tinygltf::Model& model, int index, int components,
                              const std::string& name) {
    const tinygltf::Accessor& a = model.accessors.at(static_cast<size_t>(index));
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
        tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)) != components ||
        a.bufferView < 0) {
        throw FieldError("the mesh '" + name + "' has an attribute that is not " +
                         std::to_string(components) + " floats");
    }
    const tinygltf::BufferView& view = model.bufferViews.at(static_cast<size_t>(a.bufferView));
    const tinygltf::Buffer& buffer = model.buffers.at(static_cast<size_t>(view.buffer));
    const size_t stride = view.byteStride > 0 ? view.byteStride : sizeof(float) * components;
    const size_t start = view.byteOffset + a.byteOffset;
    if (a.count > 0 &&
        start + stride * (a.count - 1) + sizeof(float) * components > buffer.data.size()) {
        throw FieldError("the mesh '" + name + "' has an accessor beyond its buffer");
    }
    std::vector<float> out(a.count * static_cast<size_t>(components));
    for (size_t i = 0; i < a.count; ++i) {
        std::memcpy(&out[i * static_cast<size_t>(components)], &buffer.data[start + i * stride],
                    sizeof(float) * static_cast<size_t>(components));
    }
    return out;
}

std::vector<uint32_t> ReadIndices(const tinygltf::Model& model, int index,
                                  const std::string& name) {
    const tinygltf::Accessor& a = model.accessors.at(static_cast<size_t>(index));
    const tinygltf::BufferView& view = model.bufferViews.at(static_cast<size_t>(a.bufferView));
    const tinygltf::Buffer& buffer = model.buffers.at(static_cast<size_t>(view.buffer));
    const size_t size = static_cast<size_t>(
        tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType)));
    const size_t stride = view.byteStride > 0 ? view.byteStride : size;
    const size_t start = view.byteOffset + a.byteOffset;
    if (a.count > 0 && start + stride * (a.count - 1) + size > buffer.data.size()) {
        throw FieldError("the mesh '" + name + "' has indices beyond its buffer");
    }
    std::vector<uint32_t> out(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = &buffer.data[start + i * stride];
        switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            out[i] = *p;
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v = 0;
            std::memcpy(&v, p, sizeof v);
            out[i] = v;
            break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            std::memcpy(&out[i], p, sizeof(uint32_t));
            break;
        default:
            throw FieldError("the mesh '" + name + "' has indices of an unknown type");
        }
    }
    return out;
}

} // namespace

MeshFile MeshFile::Load(const std::filesystem::path& file, const std::string& name) {
    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    std::string error;
    std::string warning;
    const bool binary = file.extension() == ".glb";
    const bool ok = binary ? reader.LoadBinaryFromFile(&model, &error, &warning, file.string())
                           : reader.LoadASCIIFromFile(&model, &error, &warning, file.string());
    if (!ok) {
        throw FieldError("cannot read the mesh '" + name +
                         "': " + (error.empty() ? std::string("not a glTF file") : error));
    }
    MeshFile mesh;
    mesh.path = name;
    try {
        for (const tinygltf::Mesh& m : model.meshes) {
            for (const tinygltf::Primitive& p : m.primitives) {
                if (p.mode != TINYGLTF_MODE_TRIANGLES || p.attributes.count("POSITION") == 0) {
                    continue;
                }
                const std::vector<float> positions =
                    ReadFloats(model, p.attributes.at("POSITION"), 3, name);
                const size_t count = positions.size() / 3;
                std::vector<float> normals;
                if (p.attributes.count("NORMAL") != 0) {
                    normals = ReadFloats(model, p.attributes.at("NORMAL"), 3, name);
                }
                std::vector<uint32_t> indices;
                if (p.indices >= 0) {
                    indices = ReadIndices(model, p.indices, name);
                } else {
                    for (uint32_t i = 0; i < count; ++i) {
                        indices.push_back(i);
                    }
                }
                for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                    MeshVertex v[3];
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t i = indices[t + static_cast<size_t>(k)];
                        if (i >= count) {
                            throw FieldError("the mesh '" + name + "' has an index past its " +
                                             "vertices");
                        }
                        v[k].position = {positions[i * 3], positions[i * 3 + 1],
                                         positions[i * 3 + 2]};
                        if (normals.size() == positions.size()) {
                            v[k].normal = glm::normalize(
                                glm::vec3(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]));
                        }
                    }
                    if (normals.size() != positions.size()) {
                        const glm::vec3 n = glm::cross(v[1].position - v[0].position,
                                                       v[2].position - v[0].position);
                        const float length = glm::length(n);
                        for (MeshVertex& vertex : v) {
                            vertex.normal = length > 0 ? n / length : glm::vec3(0, 1, 0);
                        }
                    }
                    mesh.vertices.insert(mesh.vertices.end(), {v[0], v[1], v[2]});
                }
            }
        }
    } catch (const std::out_of_range&) {
        throw FieldError("the mesh '" + name + "' refers to an accessor, view or buffer it lacks");
    }
    if (mesh.vertices.empty()) {
        throw FieldError("the mesh '" + name + "' has no triangles");
    }
    return mesh;
}

void FieldCodec<MeshFileRef>::Read(MeshFileRef& mesh, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        mesh.reset();
        return;
    }
    if (!j.is_string()) {
        ThrowWrongType("a mesh file: the path of a glTF file in the content folder, or null", j);
    }
    const std::string path = j.get<std::string>();
    mesh = std::make_shared<const MeshFile>(
        MeshFile::Load(ResolveContentFile(ctx, path, "mesh"), path));
}

Json FieldCodec<MeshFileRef>::Write(const MeshFileRef& mesh, WriteContext&) {
    return mesh ? Json(mesh->path) : Json(nullptr);
}

} // namespace Engine
