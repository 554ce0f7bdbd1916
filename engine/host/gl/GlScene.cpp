/*
 * Draws a frame as a chain of GL passes that hand state to one another. The constructor compiles
 * the programs and creates the buffers and the shadow target; Draw then derives the camera
 * matrices, lets Gather sort visible renderers into an opaque and a transparent list, renders
 * depth from the sun, and draws the opaque items, batches, sky, transparent items, particles and
 * debug lines in that order. The lists hold pointers to renderers and GPU meshes, so they are
 * rebuilt at the start of a frame, before any pass reads them. A current GL context is needed
 * throughout, destruction included.
 */
#include "engine/host/gl/GlScene.h"

#include "engine/host/gl/GlShaders.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Environment.h"
#include "engine/render/Frustum.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace Engine {

namespace {

using namespace GlShaders;

// The light of the one outdoor scene the game has: a warm sun from behind the runner's
// right shoulder, a blue sky and a greyish bounce from the ground.
const glm::vec3 kSunDirection = glm::normalize(glm::vec3(0.45f, 1.0f, -0.55f));
const glm::vec3 kSunColor(0.78f, 0.74f, 0.66f);
// The lit shader blends the two ambients by the normal's height: a face looking straight up gets
// the sky's, one looking straight down the ground's, and a wall the even mix of both.
const glm::vec3 kSkyAmbient(0.42f, 0.48f, 0.58f);
const glm::vec3 kGroundAmbient(0.30f, 0.28f, 0.26f);
// The horizon and zenith here, like the two fog distances below, apply only while no Environment
// is current.
const glm::vec3 kHorizon(0.78f, 0.86f, 0.95f);
const glm::vec3 kZenith(0.33f, 0.56f, 0.90f);
// Fog starts where the level stops mattering and hides the far end of the track.
constexpr float kFogStart = 35.0f;
// Also the distance beyond which Gather drops unit meshes, so raising it costs draw calls as well
// as changing the look.
constexpr float kFogEnd = 140.0f;
// The shadow map covers a square this many units across around the camera's focus.
constexpr float kShadowExtent = 48.0f;
// Centring the square ahead of the eye spends more of the map on what the camera looks at than on
// what lies behind it.
constexpr float kShadowFocusAhead = 12.0f;

// Without a main camera the view is from behind and above the start of the level.
glm::mat4 FallbackView() {
    // Builds the camera's placement in the world, at (0, 6, -9) and pitched about 24 degrees down
    // along +z, and inverts it into a view matrix. The left-handed look-at matches the +z forward
    // that Draw expects of a view.
    return glm::inverse(glm::translate(glm::mat4(1), glm::vec3(0, 6, -9)) *
                        glm::mat4_cast(glm::quatLookAtLH(glm::normalize(glm::vec3(0, -0.45f, 1)),
                                                         glm::vec3(0, 1, 0))));
}

void SetMatrix(GLint location, const glm::mat4& m) {
    glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
}
void SetVec3(GLint location, const glm::vec3& v) {
    glUniform3fv(location, 1, glm::value_ptr(v));
}

// The sun's view of a square around `focus`, its texels fixed to the world so shadow edges
// do not crawl as the camera moves.
glm::mat4 SunViewProjection(glm::vec3 focus, int mapSize) {
    // The eye sits half of this depth up the sun's direction, so casters up to 60 units towards
    // the sun from the focus, and receivers up to 60 beyond it, fall inside the clip range.
    const float depth = 120.0f;
    const glm::mat4 view =
        glm::lookAt(focus + kSunDirection * (depth * 0.5f), focus, glm::vec3(0, 1, 0));
    glm::mat4 projection = glm::ortho(-kShadowExtent * 0.5f, kShadowExtent * 0.5f,
                                      -kShadowExtent * 0.5f, kShadowExtent * 0.5f, 0.0f, depth);
    // Finds where the world's origin lands in the map, in texels, and shifts the projection so
    // that it lands on a whole one. With a 2048 map, an origin at x = 0.30005 is texel 307.25; it
    // rounds to 307, and the shift is -0.25 / 1024. Adding to the translation column is enough
    // because an orthographic projection keeps w at 1.
    const glm::vec4 origin = projection * view * glm::vec4(0, 0, 0, 1);
    const float half = static_cast<float>(mapSize) * 0.5f;
    const glm::vec2 texels = glm::vec2(origin) * half;
    const glm::vec2 snap = (glm::round(texels) - texels) / half;
    projection[3][0] += snap.x;
    projection[3][1] += snap.y;
    return projection * view;
}

} // namespace

GlScene::GlScene() {
    lit_ = std::make_unique<GlProgram>("lit", kLitVertex, kLitFragment);
    depth_ = std::make_unique<GlProgram>("shadow", kDepthVertex, kDepthFragment);
    sky_ = std::make_unique<GlProgram>("sky", kSkyVertex, kSkyFragment);
    lines_ = std::make_unique<GlProgram>("debug line", kLineVertex, kLineFragment);
    particles_ = std::make_unique<GlParticles>();
    batches_ = std::make_unique<GlBatches>();
    // Looked up once because these change with each item drawn; locations stay valid as long as
    // the program is not linked again.
    litModel_ = lit_->Uniform("uModel");
    litNormal_ = lit_->Uniform("uNormalMatrix");
    litColor_ = lit_->Uniform("uColor");

    // The array index is the MeshKind's value, which MeshOf relies on, so kMeshKinds has to match
    // the number of kinds.
    for (int kind = 0; kind < kMeshKinds; ++kind) {
        meshes_[static_cast<size_t>(kind)] = Upload(BuildUnitMesh(static_cast<MeshKind>(kind)));
    }

    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindVertexArray(lineVao_);
    // The buffer must be bound before the attribute pointers are set: each pointer records the
    // buffer bound at that moment into the vertex array. The storage itself arrives in
    // DrawDebugLines.
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<void*>(offsetof(LineVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<void*>(offsetof(LineVertex, color)));
    // The sky triangle has no vertex data, yet a core profile refuses to draw without a vertex
    // array bound.
    glGenVertexArrays(1, &emptyVao_);
    glBindVertexArray(0);

    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Comparison mode is what sampler2DShadow requires: a lookup returns how much of the sample
    // passes "reference <= stored depth" instead of the depth itself. With linear filtering the
    // driver may blend neighbouring comparisons, which softens edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // The framebuffer has depth only, so colour output is switched off for drawing and reading.
    const GLenum noColour = GL_NONE;
    glDrawBuffers(1, &noColour);
    glReadBuffer(GL_NONE);
    // The status belongs to the bound framebuffer, so it is read before unbinding; the throw comes
    // after, so that the default framebuffer is bound again when the exception leaves.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        throw ShaderError("The shadow map's framebuffer is incomplete (status " +
                          std::to_string(status) + ")");
    }
    opaque_.reserve(256);
    transparent_.reserve(64);
}

// Fills a vertex array with positions at attribute 0 and normals at 1. Attribute 2, the colour,
// stays disabled, so these meshes read the constant that Draw sets for it. There is no index
// buffer: count is the number of vertices, three to a triangle.
GlScene::GpuMesh GlScene::Upload(const std::vector<MeshVertex>& vertices) {
    GpuMesh mesh;
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glBindVertexArray(0);
    mesh.count = static_cast<GLsizei>(vertices.size());
    return mesh;
}

// The returned pointer is kept in Items while later renderers may still add uploads. That holds
// because an unordered_map never moves its elements, even when it rehashes; a container that does
// would leave dangling pointers.
const GlScene::GpuMesh* GlScene::MeshOf(const Renderer& renderer) {
    const MeshFileRef& file = renderer.FileMesh();
    if (!file) {
        return &meshes_[static_cast<size_t>(renderer.Mesh())];
    }
    auto it = fileMeshes_.find(file->path);
    if (it == fileMeshes_.end()) {
        it = fileMeshes_.emplace(file->path, Upload(file->vertices)).first;
    }
    return &it->second;
}

// The mesh, line and shadow objects are plain GL names and have to be deleted by hand, with the
// context still current. The programs, particles and batches are released by their unique_ptrs
// after this body.
GlScene::~GlScene() {
    for (GpuMesh& mesh : meshes_) {
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteVertexArrays(1, &mesh.vao);
    }
    for (auto& [path, mesh] : fileMeshes_) {
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteVertexArrays(1, &mesh.vao);
    }
    glDeleteBuffers(1, &lineVbo_);
    glDeleteVertexArrays(1, &lineVao_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTexture_);
}

void GlScene::Gather(Runtime& runtime, const glm::mat4& view, float fogEnd) {
    opaque_.clear();
    transparent_.clear();
    for (Scene* scene : {&runtime.PersistentScene(), &runtime.ActiveScene()}) {
        for (const auto& o : scene->Objects()) {
            if (!o->ActiveInHierarchy()) {
                continue;
            }
            for (const Renderer* r : o->GetComponents<Renderer>()) {
                if (!r->Enabled()) {
                    continue;
                }
                Item item;
                item.renderer = r;
                item.mesh = MeshOf(*r);
                item.model = r->GetTransform().LocalToWorld();
                item.color = r->SharedMaterial() ? r->SharedMaterial()->MainColor() : Color{};
                // A fully transparent renderer would change no pixel, so it enters neither list.
                if (item.color.a <= 0.0f) {
                    continue;
                }
                // Column 3 of the model matrix is the object's origin. In view space +z is ahead
                // of the camera, so depth grows with distance and is negative behind it.
                const glm::vec3 inView(view * item.model[3]);
                item.depth = inView.z;
                if (!r->FileMesh()) {
                    // A unit mesh lies within its scaled axes' diagonal (the capsule and the
                    // cylinder are two units tall, hence no halving). What stands behind the
                    // camera may still cast a shadow into the picture: only far behind goes.
                    const float radius =
                        std::sqrt(glm::dot(glm::vec3(item.model[0]), glm::vec3(item.model[0])) +
                                  glm::dot(glm::vec3(item.model[1]), glm::vec3(item.model[1])) +
                                  glm::dot(glm::vec3(item.model[2]), glm::vec3(item.model[2])));
                    // For a mesh scaled by 2 on each axis the radius is sqrt(12), about 3.46. With
                    // fog ending at 140 it is dropped once its origin is more than 143.46 away, or
                    // more than 51.46 behind the camera. File meshes skip this test, since their
                    // vertices are not bounded by their scale.
                    if (glm::length(inView) - radius > fogEnd ||
                        inView.z < -radius - kShadowExtent) {
                        continue;
                    }
                }
                (item.color.a < 0.999f ? transparent_ : opaque_).push_back(item);
            }
        }
    }
    // Far to near, so each blends over what is behind it.
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Item& a, const Item& b) { return a.depth > b.depth; });
}

// Renders depth from the sun for the opaque list and the batches; transparent items cast no
// shadow. It needs Gather's list and depth writes enabled, and leaves framebuffer 0 bound with the
// viewport at the map's size, so the caller has to set its own.
void GlScene::DrawShadowMap(const glm::mat4& lightViewProjection) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Pushes the stored depths slightly away from the sun, so that a lit surface does not shadow
    // itself through rounding. It is switched off again below, or the later passes would be offset
    // too.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    depth_->Use();
    SetMatrix(depth_->Uniform("uLightViewProjection"), lightViewProjection);
    const GLint model = depth_->Uniform("uModel");
    for (const Item& item : opaque_) {
        const GpuMesh& mesh = *item.mesh;
        SetMatrix(model, item.model);
        glBindVertexArray(mesh.vao);
        glDrawArrays(GL_TRIANGLES, 0, mesh.count);
    }
    batches_->DrawShadows(Frustum::Of(lightViewProjection), model);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Expects the lit program to be in use, because glUniform calls write to the current program.
// Culling, blending and depth state are the caller's.
void GlScene::DrawItem(const Item& item) const {
    const GpuMesh& mesh = *item.mesh;
    SetMatrix(litModel_, item.model);
    // Under uneven scale the model matrix would tilt normals off their surface; the inverse
    // transpose keeps them perpendicular. With scale (2, 1, 1) a normal (1, 1, 0) becomes (0.5, 1,
    // 0), which the shader normalises.
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(item.model));
    glUniformMatrix3fv(litNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4f(litColor_, item.color.r, item.color.g, item.color.b, item.color.a);
    glBindVertexArray(mesh.vao);
    glDrawArrays(GL_TRIANGLES, 0, mesh.count);
}

// Turns each collected line into two vertices and uploads them afresh each frame. It leaves the
// depth test off and blending on, which the end of Draw undoes.
void GlScene::DrawDebugLines(const glm::mat4& viewProjection) {
    lineVertices_.clear();
    for (const DebugDraw::LineShape& line : DebugDraw::Collect()) {
        const glm::vec4 c = line.color.ToVec4();
        lineVertices_.push_back({line.from, c});
        lineVertices_.push_back({line.to, c});
    }
    if (lineVertices_.empty()) {
        return;
    }
    // Over everything, so shapes inside solid objects show too.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    lines_->Use();
    SetMatrix(lines_->Uniform("uViewProjection"), viewProjection);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(lineVertices_.size() * sizeof(LineVertex)),
                 lineVertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lineVertices_.size()));
}

void GlScene::Draw(Runtime& runtime, glm::ivec4 viewport, bool debugShapes) {
    const Camera* camera = Camera::Main();
    const glm::ivec2 screen = runtime.ScreenSize();
    // The aspect comes from the logical screen, not the viewport; the lower bound of 1 avoids
    // dividing by zero when the screen has no height.
    const float aspect = static_cast<float>(screen.x) / static_cast<float>(std::max(screen.y, 1));
    const float fov = camera ? camera->FieldOfView() : 60.0f;
    const float nearPlane = camera ? camera->NearClipPlane() : 0.3f;
    const float farPlane = camera ? camera->FarClipPlane() : 1000.0f;
    // The engine's cameras look along +z; GL's eye looks along -z, hence the flip.
    const glm::mat4 projection = glm::perspective(glm::radians(fov), aspect, nearPlane, farPlane) *
                                 glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
    const glm::mat4 view = camera ? camera->ViewMatrix() : FallbackView();
    const glm::mat4 viewProjection = projection * view;
    // The inverse view holds the camera's axes in world space: column 3 is its position and column
    // 2 its forward direction.
    const glm::mat4 cameraToWorld = glm::inverse(view);
    const glm::vec3 eye(cameraToWorld[3]);
    const glm::vec3 forward = glm::normalize(glm::vec3(cameraToWorld[2]));

    const Environment* environment = Environment::Current();
    const glm::vec3 horizon = environment ? glm::vec3(environment->Horizon().ToVec4()) : kHorizon;
    const glm::vec3 zenith = environment ? glm::vec3(environment->Zenith().ToVec4()) : kZenith;
    const float fogStart = environment ? environment->FogStart() : kFogStart;
    // Capped at the far plane so that geometry is wholly fog-coloured by the time it is clipped,
    // instead of vanishing in plain sight.
    const float fogEnd = std::min(environment ? environment->FogEnd() : kFogEnd, farPlane);
    Gather(runtime, view, fogEnd);
    batches_->Prepare();
    const glm::mat4 lightViewProjection =
        SunViewProjection(eye + forward * kShadowFocusAhead, kShadowSize);
    // Set outright, since other drawing may have left different state. Depth writes and the
    // scissor matter most: glClear obeys both, so a leftover scissor would leave parts of the
    // shadow map and the bars uncleared.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    DrawShadowMap(lightViewProjection);

    // The bars around the picture, then the picture.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.z, viewport.w);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    lit_->Use();
    SetMatrix(lit_->Uniform("uViewProjection"), viewProjection);
    SetMatrix(lit_->Uniform("uLightViewProjection"), lightViewProjection);
    SetVec3(lit_->Uniform("uEye"), eye);
    SetVec3(lit_->Uniform("uSunDirection"), kSunDirection);
    SetVec3(lit_->Uniform("uSunColor"), kSunColor);
    SetVec3(lit_->Uniform("uSkyAmbient"), kSkyAmbient);
    SetVec3(lit_->Uniform("uGroundAmbient"), kGroundAmbient);
    // The fog takes the horizon's colour, so the far ground meets the sky.
    SetVec3(lit_->Uniform("uFogColor"), horizon);
    glUniform2f(lit_->Uniform("uFog"), fogStart, fogEnd);
    glUniform1f(lit_->Uniform("uShadowTexel"), 1.0f / static_cast<float>(kShadowSize));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glUniform1i(lit_->Uniform("uShadow"), 0);
    // The colour a mesh without colours of its own reads (GL's default is black).
    glVertexAttrib3f(2, 1.0f, 1.0f, 1.0f);
    // Opaque items need no sorting, as the depth test settles which one shows.
    for (const Item& item : opaque_) {
        DrawItem(item);
    }
    batches_->DrawLit(Frustum::Of(viewProjection), eye, fogEnd, {litModel_, litNormal_, litColor_});
    // The sky last among the opaque, behind everything at the far plane: its pixels under
    // the track and the scenery are never shaded.
    glDepthMask(GL_FALSE);
    // The sky's vertices lie exactly at depth 1, the value the buffer was cleared to. The usual
    // GL_LESS would reject it everywhere, so equality is admitted for this one draw.
    glDepthFunc(GL_LEQUAL);
    sky_->Use();
    SetMatrix(sky_->Uniform("uInverseViewProjection"), glm::inverse(viewProjection));
    SetVec3(sky_->Uniform("uEye"), eye);
    SetVec3(sky_->Uniform("uHorizon"), horizon);
    SetVec3(sky_->Uniform("uZenith"), zenith);
    // The far ground is lit by the sky and the sun from above, without shadows.
    const glm::vec3 groundLight = kSkyAmbient + kSunColor * kSunDirection.y;
    // This matches what the lit shader gives an upward face: the light is about (1.06, 1.08,
    // 1.12). An alpha of 0 tells the sky shader to draw no ground.
    const glm::vec4 ground =
        environment && environment->Ground().a > 0.0f
            ? glm::vec4(glm::vec3(environment->Ground().ToVec4()) * groundLight, 1.0f)
            : glm::vec4(0.0f);
    glUniform4fv(sky_->Uniform("uGround"), 1, glm::value_ptr(ground));
    glUniform1f(sky_->Uniform("uGroundHeight"), environment ? environment->GroundHeight() : 0.0f);
    glUniform2f(sky_->Uniform("uFog"), fogStart, fogEnd);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Uniforms stay with their program, so the camera, light and fog values set for the opaque
    // pass still hold here.
    lit_->Use();
    // Blended over what is behind them, without hiding each other.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Only the near side of a closed see-through mesh, or its far side shows through it.
    // The camera's z flip turns outward faces clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    for (const Item& item : transparent_) {
        // A plane has no far side to hide and a file mesh may be open, so both are drawn from
        // either side.
        const bool closed =
            item.renderer->FileMesh() == nullptr && item.renderer->Mesh() != MeshKind::Plane;
        closed ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        DrawItem(item);
    }
    // Culling, winding and depth writes go back to their usual values before the particles, which
    // are drawn after the see-through meshes and so blend over them.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    particles_->Draw(viewProjection, cameraToWorld, {horizon, fogStart, fogEnd});
    if (debugShapes) {
        DrawDebugLines(viewProjection);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

} // namespace Engine
