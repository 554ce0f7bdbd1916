/*
 * Keeps one vertex buffer per batch object and draws from it in runs of chunks. Prepare matches
 * uploads_ to the enabled batches by handle, then rebuilds drawn_, whose entries point at both;
 * DrawLit and DrawShadows walk drawn_, so Prepare has to run before them. Both passes hand
 * DrawRuns a test that moves a chunk's bounding sphere into the world and checks it against a
 * frustum.
 */
#include "engine/host/gl/GlBatches.h"

#include "engine/core/Transform.h"
#include "engine/render/StaticBatch.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace Engine {

namespace {

void Release(GLuint& vao, GLuint& vbo) {
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    vao = vbo = 0;
}

// The largest stretch of the object's axes, for the chunks' spheres in the world.
float LargestScale(const glm::mat4& model) {
    // The first three columns are the object's axes in the world, so their lengths are its scale
    // factors. With lengths 1, 2 and 3 the result is 3, and a chunk radius of 2 becomes 6; a
    // smaller factor could leave out a chunk that still shows.
    return std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                     glm::length(glm::vec3(model[2]))});
}

} // namespace

GlBatches::~GlBatches() {
    for (Upload& upload : uploads_) {
        Release(upload.vao, upload.vbo);
    }
}

void GlBatches::Prepare() {
    // Gone objects first, so a slot freed and taken again is never mistaken for its old one.
    for (size_t i = 0; i < uploads_.size();) {
        if (detail::Resolve(uploads_[i].owner) == nullptr) {
            Release(uploads_[i].vao, uploads_[i].vbo);
            // The last entry fills the gap and i stays where it is, so the moved entry is checked
            // next. The order of uploads_ carries no meaning, since lookups go by owner.
            uploads_[i] = uploads_.back();
            uploads_.pop_back();
            continue;
        }
        ++i;
    }
    for (StaticBatch* batch : StaticBatch::Enabled()) {
        const Handle owner = batch->GetHandle();
        // A batch that was disabled and enabled again still finds its buffer here, as only a gone
        // owner drops one.
        if (std::any_of(uploads_.begin(), uploads_.end(),
                        [&](const Upload& u) { return u.owner == owner; })) {
            continue;
        }
        const BatchGeometry& geometry = batch->Geometry();
        Upload upload;
        upload.owner = owner;
        glGenVertexArrays(1, &upload.vao);
        glGenBuffers(1, &upload.vbo);
        glBindVertexArray(upload.vao);
        glBindBuffer(GL_ARRAY_BUFFER, upload.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(geometry.vertices.size() * sizeof(BatchVertex)),
                     geometry.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The pointer call records the currently bound buffer in the currently bound vertex array,
        // so both binds must come before it.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                              reinterpret_cast<void*>(offsetof(BatchVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                              reinterpret_cast<void*>(offsetof(BatchVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                              reinterpret_cast<void*>(offsetof(BatchVertex, color)));
        glBindVertexArray(0);
        uploads_.push_back(upload);
    }
    // Pointers into uploads_ are taken in a second pass because push_back above may move the whole
    // vector, which would leave earlier ones dangling. They hold until the next Prepare changes
    // uploads_.
    drawn_.clear();
    for (StaticBatch* batch : StaticBatch::Enabled()) {
        const Handle owner = batch->GetHandle();
        const auto it = std::find_if(uploads_.begin(), uploads_.end(),
                                     [&](const Upload& u) { return u.owner == owner; });
        if (it != uploads_.end()) {
            drawn_.push_back({batch, &*it});
        }
    }
}

// Joins neighbouring visible chunks into one draw. Take four chunks of 30 vertices starting at 0,
// 30, 60 and 90, the third hidden: the first two grow one run of 60, the third flushes it, and the
// fourth is drawn by the last flush. That returns 90 and adds 2 to `calls`, which is never reset
// here.
template <class Visible>
int GlBatches::DrawRuns(const BatchGeometry& geometry, const Upload& upload, Visible&& visible,
                        int& calls) {
    glBindVertexArray(upload.vao);
    int drawn = 0;
    int runFirst = 0;
    int runCount = 0;
    const auto flush = [&] {
        if (runCount > 0) {
            glDrawArrays(GL_TRIANGLES, runFirst, runCount);
            drawn += runCount;
            ++calls;
        }
        runCount = 0;
    };
    for (const BatchChunk& chunk : geometry.chunks) {
        if (!visible(chunk)) {
            flush();
            continue;
        }
        // Following in the list is not enough: the vertex ranges must touch, or the draw would
        // take in vertices that belong to neither chunk.
        if (runCount > 0 && runFirst + runCount == chunk.first) {
            runCount += chunk.count;
        } else {
            flush();
            runFirst = chunk.first;
            runCount = chunk.count;
        }
    }
    // The last run has no later chunk to end it.
    flush();
    return drawn;
}

void GlBatches::DrawLit(const Frustum& view, glm::vec3 eye, float fogEnd,
                        const LitUniforms& u) const {
    drawnVertices_ = 0;
    drawCalls_ = 0;
    // Pieces are closed meshes seen from outside: their far sides would only be shaded to be
    // drawn over. The camera's z flip turns outward faces clockwise on screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    for (const Drawn& d : drawn_) {
        const glm::mat4 model = d.batch->GetTransform().LocalToWorld();
        const float scale = LargestScale(model);
        glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(model));
        // The inverse transpose keeps normals square to their surface under uneven scale: a
        // stretch of 2 along x becomes 0.5 for the normal's x.
        const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
        glUniformMatrix3fv(u.normal, 1, GL_FALSE, glm::value_ptr(normal));
        glUniform4f(u.color, 1, 1, 1, 1);
        drawnVertices_ += DrawRuns(
            d.batch->Geometry(), *d.upload,
            [&](const BatchChunk& chunk) {
                const glm::vec3 centre(model * glm::vec4(chunk.centre, 1.0f));
                const float radius = chunk.radius * scale;
                // Measures to the sphere's nearest point. With a radius of 5 and fogEnd 100, a
                // chunk centred 104 away is drawn (99) and one at 106 is not (101).
                return glm::length(centre - eye) - radius <= fogEnd &&
                       !view.Outside(centre, radius);
            },
            drawCalls_);
    }
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

void GlBatches::DrawShadows(const Frustum& sun, GLint modelUniform) const {
    for (const Drawn& d : drawn_) {
        if (!d.batch->CastsShadows()) {
            continue;
        }
        const glm::mat4 model = d.batch->GetTransform().LocalToWorld();
        const float scale = LargestScale(model);
        glUniformMatrix4fv(modelUniform, 1, GL_FALSE, glm::value_ptr(model));
        // DrawRuns needs a counter; this one is dropped, so DrawCalls keeps reporting the lit pass
        // alone.
        int calls = 0;
        DrawRuns(
            d.batch->Geometry(), *d.upload,
            [&](const BatchChunk& chunk) {
                return !sun.Outside(glm::vec3(model * glm::vec4(chunk.centre, 1.0f)),
                                    chunk.radius * scale);
            },
            calls);
    }
}

} // namespace Engine
