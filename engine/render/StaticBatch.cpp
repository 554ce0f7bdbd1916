/*
 * Merges many placed meshes into one vertex list, cut into runs by square of ground, each with a
 * bounding sphere. Check refuses pieces with unknown meshes, see-through colours or too many
 * vertices in total; Geometry calls Build once and keeps the result. Build groups the pieces by
 * square, looks up each mesh through MeshSource, transforms its vertices and records the run.
 * Enabled batches add themselves to a shared list for drawing and leave it when disabled.
 */
#include "engine/render/StaticBatch.h"

#include "engine/render/MeshData.h"
#include "engine/runtime/Runtime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace Engine {

ENGINE_REGISTER_COMPONENT(StaticBatch, "StaticBatch",
                          "Many still meshes (scenery) placed in the object's space and drawn "
                          "merged, a few draws for all of them.")

namespace {
std::vector<StaticBatch*>& EnabledBatches() {
    static std::vector<StaticBatch*> batches;
    return batches;
}
[[maybe_unused]] const bool kReset = RegisterStaticReset(&StaticBatch::ResetStatics);

// The triangles a piece names, or none: unit meshes are built once per merge, on first use.
class MeshSource {
public:
    // Only a reference is kept, so the file list must outlive this object.
    explicit MeshSource(const std::vector<MeshFileRef>& files) : files_(files) {}

    const std::vector<MeshVertex>* Find(const std::string& name) {
        if (const auto kind = MeshKindNamed(name)) {
            // Indexed by MeshKind, so a sixth kind needs a larger array here and in VertexCount.
            // The array never moves its elements, so pointers returned by Find last as long as the
            // source.
            auto& unit = units_[static_cast<size_t>(*kind)];
            if (!unit) {
                unit = BuildUnitMesh(*kind);
            }
            return &*unit;
        }
        // Unit names are tried first, so a file whose path equals one of them would not be
        // reached.
        for (const MeshFileRef& file : files_) {
            if (file && file->path == name) {
                return &file->vertices;
            }
        }
        return nullptr;
    }

private:
    const std::vector<MeshFileRef>& files_;
    std::array<std::optional<std::vector<MeshVertex>>, 5> units_;
};

// A mesh's vertex count by name, for the load check (without building unit meshes).
std::optional<size_t> VertexCount(const std::string& name, const std::vector<MeshFileRef>& files) {
    if (const auto kind = MeshKindNamed(name)) {
        static std::array<size_t, 5> counts{};
        // Zero means not counted yet: a unit mesh is built the first time its name comes up, and
        // only its size is kept for later checks.
        size_t& count = counts[static_cast<size_t>(*kind)];
        if (count == 0) {
            count = BuildUnitMesh(*kind).size();
        }
        return count;
    }
    for (const MeshFileRef& file : files) {
        if (file && file->path == name) {
            return file->vertices.size();
        }
    }
    return std::nullopt;
}
} // namespace

void StaticBatch::Piece::Reflect(Fields<Piece>& f) {
    f.Field("mesh", &Piece::mesh)
        .Field("position", &Piece::position)
        .Field("rotation", &Piece::rotation)
        .Field("scale", &Piece::scale)
        .Field("color", &Piece::color);
}

void StaticBatch::Reflect(Fields<StaticBatch>& f) {
    f.Field("_meshes", &StaticBatch::_meshes)
        .Items(0, 64)
        .Field("_pieces", &StaticBatch::_pieces)
        .Items(0, 100000)
        .Field("_chunkSize", &StaticBatch::_chunkSize)
        .Range(1, 100000)
        .Field("_castShadows", &StaticBatch::_castShadows);
    f.Check(&StaticBatch::Check);
}

void StaticBatch::Check(const StaticBatch& batch) {
    size_t total = 0;
    for (size_t i = 0; i < batch._pieces.size(); ++i) {
        const Piece& piece = batch._pieces[i];
        const auto count = VertexCount(piece.mesh, batch._meshes);
        if (!count) {
            throw InvalidField("_pieces", "piece " + std::to_string(i) + "'s mesh \"" + piece.mesh +
                                              "\" is neither a unit mesh (cube, sphere, capsule, "
                                              "plane, cylinder) nor a file of _meshes");
        }
        if (piece.color.a < 1.0f) {
            throw InvalidField("_pieces", "piece " + std::to_string(i) +
                                              "'s colour is see-through; a batch is drawn opaque");
        }
        total += *count;
        // Tested as the sum grows, so the message can name the piece that crossed the limit. Three
        // vertices make a triangle, hence the division by 3 in the text.
        if (total > kMaxVertices) {
            throw InvalidField("_pieces",
                               "the pieces hold more than " + std::to_string(kMaxVertices / 3) +
                                   " triangles together (at piece " + std::to_string(i) + ")");
        }
    }
}

void StaticBatch::ResetStatics() {
    EnabledBatches().clear();
}

const std::vector<StaticBatch*>& StaticBatch::Enabled() {
    return EnabledBatches();
}

void StaticBatch::OnEnable() {
    EnabledBatches().push_back(this);
}

void StaticBatch::OnDisable() {
    auto& batches = EnabledBatches();
    batches.erase(std::remove(batches.begin(), batches.end(), this), batches.end());
}

const BatchGeometry& StaticBatch::Geometry() {
    // A flag rather than a test for empty geometry, so a batch without pieces is not merged again
    // at each call. Nothing here clears it, so pieces changed after the first call would not show.
    if (!_built) {
        _geometry = Build(_pieces, _meshes, _chunkSize);
        _built = true;
    }
    return _geometry;
}

BatchGeometry StaticBatch::Build(const std::vector<Piece>& pieces,
                                 const std::vector<MeshFileRef>& meshes, float chunkSize) {
    // The pieces of each square, squares in order of z, then x, so a camera moving along z
    // sees neighbouring runs of the buffer.
    std::map<std::pair<long, long>, std::vector<size_t>> squares;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const glm::vec3& p = pieces[i].position;
        // Floor, not truncation: with squares of 32, x = -5 falls in square -1 and x = 5 in square
        // 0, where truncation would put both in 0. A piece belongs whole to the square of its
        // position, even if it reaches into the next.
        squares[{std::lround(std::floor(p.z / chunkSize)),
                 std::lround(std::floor(p.x / chunkSize))}]
            .push_back(i);
    }
    MeshSource source(meshes);
    BatchGeometry out;
    for (const auto& [square, members] : squares) {
        BatchChunk chunk;
        chunk.first = static_cast<int>(out.vertices.size());
        // The box starts inside out, so the first vertex sets both corners.
        glm::vec3 low(std::numeric_limits<float>::max());
        glm::vec3 high(std::numeric_limits<float>::lowest());
        for (const size_t i : members) {
            const Piece& piece = pieces[i];
            const std::vector<MeshVertex>* mesh = source.Find(piece.mesh);
            if (mesh == nullptr) {
                continue;
            }
            const glm::mat3 turn = glm::mat3_cast(piece.rotation);
            // Scale acts first, along the mesh's own axes, and the turn follows; the other order
            // would skew a turned piece.
            const glm::mat3 shape =
                turn * glm::mat3(glm::vec3(piece.scale.x, 0, 0), glm::vec3(0, piece.scale.y, 0),
                                 glm::vec3(0, 0, piece.scale.z));
            // Normals through the inverse transpose, so a squashed sphere still shades round;
            // a scale of zero on some axis leaves the turned normal.
            const bool flat = piece.scale.x == 0 || piece.scale.y == 0 || piece.scale.z == 0;
            // A zero scale makes the determinant zero, so the shape would have no inverse.
            const glm::mat3 normals = flat ? turn : glm::transpose(glm::inverse(shape));
            const glm::vec3 color(piece.color.r, piece.color.g, piece.color.b);
            for (const MeshVertex& v : *mesh) {
                BatchVertex b;
                b.position = piece.position + shape * v.position;
                const glm::vec3 n = normals * v.normal;
                const float length = glm::length(n);
                // A zero-length normal would divide into NaN, so it becomes straight up instead.
                b.normal = length > 0 ? n / length : glm::vec3(0, 1, 0);
                b.color = color;
                low = glm::min(low, b.position);
                high = glm::max(high, b.position);
                out.vertices.push_back(b);
            }
            // A mirroring scale turns the triangles inside out: wind them back, since the
            // batch's back faces are not drawn.
            if (glm::determinant(shape) < 0) {
                // Starts at this piece's first vertex, since its mesh was just appended whole.
                // Swapping two corners turns a, b, c into a, c, b. Two negative scales cancel out
                // and do not get here; one or three do.
                for (size_t v = out.vertices.size() - mesh->size(); v + 2 < out.vertices.size();
                     v += 3) {
                    std::swap(out.vertices[v + 1], out.vertices[v + 2]);
                }
            }
        }
        chunk.count = static_cast<int>(out.vertices.size()) - chunk.first;
        // A square whose pieces were all left out has no vertices, and its untouched box would
        // give a meaningless sphere.
        if (chunk.count == 0) {
            continue;
        }
        chunk.centre = (low + high) * 0.5f;
        // Half the box's diagonal reaches every corner: a box of 2 x 2 x 1 has a diagonal of 3 and
        // so a radius of 1.5. The sphere may be larger than needed but leaves no vertex outside,
        // apart from rounding.
        chunk.radius = glm::length(high - low) * 0.5f;
        out.chunks.push_back(chunk);
    }
    return out;
}

} // namespace Engine
