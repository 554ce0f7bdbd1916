#include "engine/render/MeshFile.h"

#include "engine/core/PrintableText.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentFile.h"
#include "engine/scene/Project.h"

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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace Engine {

namespace {

// Far above any mesh the game draws; a bound keeps a small file with huge counts from
// asking for gigabytes of vertices.
constexpr size_t kMaxTriangles = size_t{1} << 19;

// The reason may quote the file's own strings (a buffer's uri): printable, on one line.
[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
    throw FieldError("the mesh '" + name + "' " + PrintableText(reason));
}

// Whether `count` elements of `elementBytes`, `stride` apart from `offset`, lie within
// `size` bytes; every step is checked so that no count in a file can wrap the sum.
bool Fits(size_t offset, size_t count, size_t stride, size_t elementBytes, size_t size) {
    if (count == 0) {
        return offset <= size;
    }
    size_t end = 0;
    return !__builtin_mul_overflow(count - 1, stride, &end) &&
           !__builtin_add_overflow(end, elementBytes, &end) &&
           !__builtin_add_overflow(end, offset, &end) && end <= size;
}

// An accessor's elements: where the first one is and how far apart they are, once the
// accessor is known to lie within its view and the view within its buffer.
struct Elements {
    const unsigned char* first = nullptr;
    size_t stride = 0;
    size_t count = 0;
};

Elements AccessorElements(const tinygltf::Model& model, int index, size_t elementBytes,
                          const std::string& name) {
    if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) {
        Refuse(name, "refers to an accessor it lacks");
    }
    const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= model.bufferViews.size()) {
        Refuse(name, "has an accessor without a buffer view");
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(a.bufferView)];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) {
        Refuse(name, "has a buffer view without a buffer");
    }
    const std::vector<unsigned char>& data = model.buffers[static_cast<size_t>(view.buffer)].data;
    if (!Fits(view.byteOffset, 1, 0, view.byteLength, data.size())) {
        Refuse(name, "has a buffer view beyond its buffer");
    }
    if (view.byteStride != 0 && view.byteStride < elementBytes) {
        Refuse(name, "has a buffer view whose stride is less than its elements");
    }
    const size_t stride = view.byteStride != 0 ? view.byteStride : elementBytes;
    if (!Fits(a.byteOffset, a.count, stride, elementBytes, view.byteLength)) {
        Refuse(name, "has an accessor of " + std::to_string(a.count) +
                         " elements beyond its buffer view");
    }
    return Elements{data.data() + view.byteOffset + a.byteOffset, stride, a.count};
}

// The accessor's elements as floats, `components` of each.
std::vector<float> ReadFloats(const tinygltf::Model& model, int index, int components,
                              const std::string& name) {
    if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) {
        Refuse(name, "refers to an accessor it lacks");
    }
    const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
        tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)) != components) {
        Refuse(name, "has an attribute that is not " + std::to_string(components) + " floats");
    }
    const size_t width = sizeof(float) * static_cast<size_t>(components);
    const Elements e = AccessorElements(model, index, width, name);
    std::vector<float> out(e.count * static_cast<size_t>(components));
    for (size_t i = 0; i < e.count; ++i) {
        std::memcpy(&out[i * static_cast<size_t>(components)], e.first + i * e.stride, width);
    }
    return out;
}

std::vector<uint32_t> ReadIndices(const tinygltf::Model& model, int index,
                                  const std::string& name) {
    if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) {
        Refuse(name, "refers to an accessor it lacks");
    }
    const int type = model.accessors[static_cast<size_t>(index)].componentType;
    if (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        Refuse(name, "has indices of an unknown type");
    }
    const size_t size =
        static_cast<size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(type)));
    const Elements e = AccessorElements(model, index, size, name);
    std::vector<uint32_t> out(e.count);
    for (size_t i = 0; i < e.count; ++i) {
        const unsigned char* p = e.first + i * e.stride;
        if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
            out[i] = *p;
        } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t v = 0;
            std::memcpy(&v, p, sizeof v);
            out[i] = v;
        } else {
            std::memcpy(&out[i], p, sizeof(uint32_t));
        }
    }
    return out;
}

// A unit vector along `n`, or up when `n` has no direction (zero, infinite or not a
// number). Scaled first, so that neither tiny nor huge vectors lose their length.
glm::vec3 UnitOrUp(glm::vec3 n) {
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) {
        return {0, 1, 0};
    }
    const float largest = std::max({std::abs(n.x), std::abs(n.y), std::abs(n.z)});
    if (!(largest > 0)) {
        return {0, 1, 0};
    }
    n /= largest;
    return n / glm::length(n);
}

// tinygltf reads a .gltf's external buffers through these: each one is a file of the
// content folder, named relative to the mesh's folder, resolved and read as every other
// content file is (never outside the folder, never a FIFO or a device, never too large).
struct BufferFiles {
    const Project* project = nullptr;
    std::string refusal; // why the last buffer could not be read
    bool read = false;   // whether a buffer came from a file of its own
};

// The meshes parsed in this runtime, by the name they were read by, with the bytes each was
// parsed from. A level names the same few meshes hundreds of times (every tree and rock of
// its scenery), and the check at start loads every level; the parse is most of a mesh's
// cost. The file is still read at every use and the mesh is parsed again unless its bytes
// are the ones parsed before, so an edited mesh is read as it now stands; one with a buffer
// in a file of its own is never kept, as its bytes alone do not say what it holds.
struct ParsedMesh {
    std::string bytes;
    MeshFileRef mesh;
};
using ParsedMeshes = std::map<std::string, ParsedMesh, std::less<>>;

ParsedMeshes& Parsed() {
    // Never destroyed: emptied by the runtime instead, as its other caches are.
    static auto* parsed = new ParsedMeshes();
    return *parsed;
}

void ForgetParsedMeshes() {
    Parsed().clear();
}

[[maybe_unused]] const bool kCache = RegisterRuntimeCache<&ForgetParsedMeshes>();

bool AnyCandidate(const std::string&, void*) {
    // The first place tinygltf tries is beside the mesh: the read decides, not a probe of
    // the working folder.
    return true;
}

std::string AsNamed(const std::string& path, void*) {
    return path;
}

bool ReadBuffer(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                void* user) {
    BufferFiles& files = *static_cast<BufferFiles*>(user);
    try {
        files.read = true;
        const std::string bytes =
            ReadContentFile(*files.project, path, "buffer", ContentLimits::kMeshBuffer);
        out->assign(bytes.begin(), bytes.end());
        return true;
    } catch (const FieldError& e) {
        files.refusal = e.what();
        *err = e.what();
        return false;
    }
}

bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    *err = "meshes are only read";
    return false;
}

// tinygltf's messages end in newlines and may hold several: one line.
std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, "; ");
    }
    return text;
}

MeshFile ParseMesh(BufferFiles& files, std::string_view bytes, const std::string& name);

} // namespace

MeshFile MeshFile::Load(const Project& project, const std::string& name) {
    return Parse(project, ReadContentFile(project, name, "mesh", ContentLimits::kMesh), name);
}

MeshFile MeshFile::Parse(const Project& project, std::string_view bytes, const std::string& name) {
    BufferFiles files{&project, {}};
    return ParseMesh(files, bytes, name);
}

namespace {

// MeshFile::Parse, telling through `files` whether a buffer came from a file of its own.
MeshFile ParseMesh(BufferFiles& files, std::string_view bytes, const std::string& name) {
    if (bytes.size() > ContentLimits::kMesh) {
        Refuse(name, "is " + std::to_string(bytes.size()) + " bytes; at most " +
                         std::to_string(ContentLimits::kMesh) + " are read");
    }
    tinygltf::TinyGLTF reader;
    reader.SetFsCallbacks({&AnyCandidate, &AsNamed, &ReadBuffer, &WriteNothing, &files});
    tinygltf::Model model;
    std::string error;
    std::string warning;
    const std::string folder = std::filesystem::path(name).parent_path().string();
    const bool binary = bytes.size() >= 4 && bytes.substr(0, 4) == "glTF";
    bool ok = false;
    try {
        ok = binary
                 ? reader.LoadBinaryFromMemory(&model, &error, &warning,
                                               reinterpret_cast<const unsigned char*>(bytes.data()),
                                               static_cast<unsigned int>(bytes.size()), folder)
                 : reader.LoadASCIIFromString(&model, &error, &warning, bytes.data(),
                                              static_cast<unsigned int>(bytes.size()), folder);
    } catch (const std::exception& e) {
        // The parser's own failures (memory, lengths) are this file's fault too.
        Refuse(name, std::string("cannot be read: ") + e.what());
    }
    if (!ok) {
        if (!files.refusal.empty()) {
            Refuse(name, "names a buffer that cannot be read: " + files.refusal);
        }
        Refuse(name, "cannot be read: " +
                         (error.empty() ? std::string("not a glTF file") : OneLine(error)));
    }
    MeshFile mesh;
    mesh.path = name;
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
                indices.resize(count);
                for (size_t i = 0; i < count; ++i) {
                    indices[i] = static_cast<uint32_t>(i);
                }
            }
            if (mesh.vertices.size() / 3 + indices.size() / 3 > kMaxTriangles) {
                Refuse(name, "has more than " + std::to_string(kMaxTriangles) + " triangles");
            }
            for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                MeshVertex v[3];
                for (int k = 0; k < 3; ++k) {
                    const uint32_t i = indices[t + static_cast<size_t>(k)];
                    if (i >= count) {
                        Refuse(name, "has an index past its vertices");
                    }
                    v[k].position = {positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]};
                    if (!std::isfinite(v[k].position.x) || !std::isfinite(v[k].position.y) ||
                        !std::isfinite(v[k].position.z)) {
                        Refuse(name, "has a position that is not a finite number");
                    }
                    if (normals.size() == positions.size()) {
                        v[k].normal = UnitOrUp(
                            glm::vec3(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]));
                    }
                }
                if (normals.size() != positions.size()) {
                    const glm::vec3 n = UnitOrUp(
                        glm::cross(v[1].position - v[0].position, v[2].position - v[0].position));
                    for (MeshVertex& vertex : v) {
                        vertex.normal = n;
                    }
                }
                mesh.vertices.insert(mesh.vertices.end(), {v[0], v[1], v[2]});
            }
        }
    }
    if (mesh.vertices.empty()) {
        Refuse(name, "has no triangles");
    }
    return mesh;
}

} // namespace

void FieldCodec<MeshFileRef>::Read(MeshFileRef& mesh, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        mesh.reset();
        return;
    }
    if (!j.is_string()) {
        ThrowWrongType("a mesh file: the path of a glTF file in the content folder, or null", j);
    }
    const std::string path = j.get<std::string>();
    if (ctx.project == nullptr) {
        throw FieldError("a mesh file needs a project to be read from");
    }
    std::string bytes = ReadContentFile(*ctx.project, path, "mesh", ContentLimits::kMesh);
    ParsedMeshes& parsed = Parsed();
    if (auto it = parsed.find(path); it != parsed.end() && it->second.bytes == bytes) {
        mesh = it->second.mesh;
        return;
    }
    BufferFiles files{ctx.project, {}};
    mesh = std::make_shared<const MeshFile>(ParseMesh(files, bytes, path));
    if (!files.read) {
        parsed.insert_or_assign(path, ParsedMesh{std::move(bytes), mesh});
    }
}

Json FieldCodec<MeshFileRef>::Write(const MeshFileRef& mesh, WriteContext&) {
    return mesh ? Json(mesh->path) : Json(nullptr);
}

} // namespace Engine
