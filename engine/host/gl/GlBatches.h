#pragma once

#include "engine/core/Object.h"
#include "engine/host/gl/Gl.h"
#include "engine/render/Frustum.h"

#include <glm/glm.hpp>
#include <vector>

namespace Engine {

class StaticBatch;
struct BatchGeometry;

// The static batches' merged meshes on the GPU: each batch is uploaded the first frame it is
// enabled and dropped once its object is gone; a frame draws, per batch, the runs of chunks
// that the camera (or the sun, for shadows) may see, neighbouring chunks in one draw.
class GlBatches {
public:
    GlBatches() { drawn_.reserve(8); }
    ~GlBatches();
    GlBatches(const GlBatches&) = delete;
    GlBatches& operator=(const GlBatches&) = delete;

    // Before the frame's drawing: uploads what is new, forgets what is gone.
    void Prepare();

    // With the lit program in use: the chunks within `fogEnd` of `eye` that the camera's
    // frustum does not wholly leave out, through the program's model, normal and colour.
    struct LitUniforms {
        GLint model;
        GLint normal;
        GLint color;
    };
    void DrawLit(const Frustum& view, glm::vec3 eye, float fogEnd, const LitUniforms& u) const;
    // With the shadow program in use: the chunks of batches that cast shadows, within the
    // sun's box.
    void DrawShadows(const Frustum& sun, GLint model) const;

    // Vertices the last lit pass drew, and its draw calls.
    int DrawnVertices() const { return drawnVertices_; }
    int DrawCalls() const { return drawCalls_; }

private:
    struct Upload {
        Handle owner;
        GLuint vao = 0;
        GLuint vbo = 0;
    };
    struct Drawn {
        StaticBatch* batch;
        const Upload* upload;
    };

    // Draws the visible runs of one batch; returns the vertices drawn.
    template <class Visible>
    static int DrawRuns(const BatchGeometry& geometry, const Upload& upload, Visible&& visible,
                        int& calls);

    std::vector<Upload> uploads_;
    // Kept between frames so a steady frame allocates nothing.
    std::vector<Drawn> drawn_;
    mutable int drawnVertices_ = 0;
    mutable int drawCalls_ = 0;
};

} // namespace Engine
