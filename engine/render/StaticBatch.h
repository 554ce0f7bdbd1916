#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/MeshFile.h"
#include "engine/render/Renderer.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace Engine {

// One corner of a merged triangle: its place and normal in the batch's object's space and
// the colour of the piece it came from.
struct BatchVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 color{1.0f};
};

// A run of the merged triangles that lie near each other, and the sphere around them (in
// the object's space), so whoever draws it can leave out what the camera cannot see.
struct BatchChunk {
    int first = 0; // the first vertex
    int count = 0; // vertices, three a triangle
    glm::vec3 centre{0.0f};
    float radius = 0;
};

struct BatchGeometry {
    std::vector<BatchVertex> vertices;
    std::vector<BatchChunk> chunks; // by position: z first, then x
};

// Many still meshes (trees, rocks, houses beside a track) drawn as a few merged ones: each
// piece is a unit mesh or one of the batch's glTF files, placed, turned, scaled and
// coloured in the object's space; the pieces are merged into one mesh per square of
// `_chunkSize` (by their positions in x and z), so a whole landscape costs a draw or two
// and per piece nothing at all each frame. Drawn opaque with the lit scene; it casts
// shadows only with `_castShadows`. Nothing about it collides: it has no colliders.
class StaticBatch : public Component {
public:
    struct Piece {
        std::string mesh = "cube"; // a unit mesh's name, or the path of one of `_meshes`
        glm::vec3 position{0.0f};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1.0f};
        Color color;
        static void Reflect(Fields<Piece>& f);
    };

    const std::vector<Piece>& Pieces() const { return _pieces; }
    bool CastsShadows() const { return _castShadows; }
    float ChunkSize() const { return _chunkSize; }

    // The merged mesh, built on the first call (a host that draws nothing never builds it)
    // and kept.
    const BatchGeometry& Geometry();
    // The merge itself: pieces whose mesh is neither a unit mesh nor in `meshes` are left out.
    static BatchGeometry Build(const std::vector<Piece>& pieces,
                               const std::vector<MeshFileRef>& meshes, float chunkSize);

    // The batches enabled on active objects, for drawing.
    static const std::vector<StaticBatch*>& Enabled();

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Fields<StaticBatch>& f);
    static void Check(const StaticBatch& batch);
    static void ResetStatics();

    // What one batch may hold, merged: as many triangles as one mesh file.
    static constexpr size_t kMaxVertices = 3 * 524288;

private:
    std::vector<MeshFileRef> _meshes;
    std::vector<Piece> _pieces;
    float _chunkSize = 32;
    bool _castShadows = false;

    BatchGeometry _geometry;
    bool _built = false;
};

} // namespace Engine
