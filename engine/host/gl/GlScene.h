#pragma once

#include "engine/host/gl/GlBatches.h"
#include "engine/host/gl/GlParticles.h"
#include "engine/host/gl/GlProgram.h"
#include "engine/render/Color.h"
#include "engine/render/MeshData.h"
#include "engine/runtime/Runtime.h"

#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

class Renderer;

// Draws the loaded scenes with OpenGL 3.3 core: every active renderer's mesh in its
// material's colour and the static batches' merged meshes, lit per pixel by one sun (with a shadow
// map) and an ambient sky, faded into distance fog over a sky gradient; transparent renderers last,
// far to near. Construction compiles the shaders and throws ShaderError when the driver refuses
// them.
class GlScene {
public:
    GlScene();
    ~GlScene();
    GlScene(const GlScene&) = delete;
    GlScene& operator=(const GlScene&) = delete;

    // Draws into `viewport` (x, y, width, height in framebuffer pixels, origin bottom left)
    // of the current framebuffer, the picture having the logical screen's aspect ratio.
    void Draw(Runtime& runtime, glm::ivec4 viewport, bool debugShapes);
    // The static batches as the last frame drew them.
    const GlBatches& Batches() const { return *batches_; }

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLsizei count = 0;
    };
    struct Item {
        const Renderer* renderer = nullptr;
        const GpuMesh* mesh = nullptr;
        glm::mat4 model{1.0f};
        Color color;
        float depth = 0;
    };
    struct LineVertex {
        glm::vec3 position;
        glm::vec4 color;
    };

    // What the camera can see: renderers wholly beyond the fog or well behind the camera are
    // left out (they would draw as the horizon's colour, or nothing).
    void Gather(Runtime& runtime, const glm::mat4& view, float fogEnd);
    // The GL mesh of a renderer: a unit mesh, or its glTF mesh uploaded on first sight.
    const GpuMesh* MeshOf(const Renderer& renderer);
    static GpuMesh Upload(const std::vector<MeshVertex>& vertices);
    void DrawShadowMap(const glm::mat4& lightViewProjection);
    void DrawItem(const Item& item) const;
    void DrawDebugLines(const glm::mat4& viewProjection);

    static constexpr int kMeshKinds = 5;
    static constexpr int kShadowSize = 2048;
    std::array<GpuMesh, kMeshKinds> meshes_{};
    // By the file's path, so a file read again by a later scene finds its upload.
    std::unordered_map<std::string, GpuMesh> fileMeshes_;
    std::unique_ptr<GlProgram> lit_;
    std::unique_ptr<GlProgram> depth_;
    std::unique_ptr<GlProgram> sky_;
    std::unique_ptr<GlProgram> lines_;
    std::unique_ptr<GlParticles> particles_;
    std::unique_ptr<GlBatches> batches_;
    GLint litModel_ = -1;
    GLint litNormal_ = -1;
    GLint litColor_ = -1;
    GLuint shadowFbo_ = 0;
    GLuint shadowTexture_ = 0;
    GLuint emptyVao_ = 0;
    GLuint lineVao_ = 0;
    GLuint lineVbo_ = 0;
    // Kept between frames so a steady frame allocates nothing.
    std::vector<Item> opaque_;
    std::vector<Item> transparent_;
    std::vector<LineVertex> lineVertices_;
};

} // namespace Engine
