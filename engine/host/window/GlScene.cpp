/*
 * Renders one frame in immediate mode, so it needs a current GL context with the fixed-function
 * pipeline. The meshes are built once, with the GlScene object, and sent again vertex by vertex
 * for each renderer. Draw sets its GL state, picks the camera, draws opaque renderers as it meets
 * them, keeps the transparent ones for a sorted second pass and then adds the debug lines. These
 * steps share the modelview matrix and each overwrites it, so the order of the loads matters.
 */
#include "engine/host/window/GlScene.h"

#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Renderer.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

namespace Engine {

namespace {

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
};

std::vector<Vertex> CubeMesh() {
    std::vector<Vertex> v;
    const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // u and w span the face. u is the y axis except on the top and bottom, where y is parallel
        // to n and the cross product would be zero. For n = (1, 0, 0), u is (0, 1, 0) and w is (0,
        // 0, 1), so the corners lie at x = 0.5.
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 w = glm::cross(n, u);
        const glm::vec3 c = n * 0.5f;
        const glm::vec3 corners[4] = {c - u * 0.5f - w * 0.5f, c + u * 0.5f - w * 0.5f,
                                      c + u * 0.5f + w * 0.5f, c - u * 0.5f + w * 0.5f};
        // Two triangles share the diagonal from corner 0 to corner 2. Vertices are repeated, not
        // indexed, so the cube has 6 * 6 = 36.
        for (int i : {0, 1, 2, 0, 2, 3}) {
            v.push_back({corners[i], n});
        }
    }
    return v;
}

// A sphere of radius r whose middle band is stretched by `middle` along y: a capsule.
std::vector<Vertex> RoundMesh(float r, float middle) {
    std::vector<Vertex> v;
    const int rings = 16;
    const int segments = 24;
    auto point = [&](int ring, int seg) {
        const float theta = static_cast<float>(ring) / rings * 3.14159265f;
        const float phi = static_cast<float>(seg) / segments * 6.2831853f;
        const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                          std::sin(theta) * std::sin(phi));
        glm::vec3 p = n * r;
        // The halves move apart by `middle`, and the one band of quads that crosses the gap
        // becomes the straight side. With r = 0.25 and middle = 0.5 the top is at 0.25 + 0.25 =
        // 0.5, so the capsule is 1 high. The normal stays that of the sphere.
        p.y += n.y > 0 ? middle * 0.5f : -middle * 0.5f;
        return Vertex{p, n};
    };
    for (int ring = 0; ring < rings; ++ring) {
        for (int seg = 0; seg < segments; ++seg) {
            const Vertex a = point(ring, seg);
            const Vertex b = point(ring + 1, seg);
            const Vertex c = point(ring + 1, seg + 1);
            const Vertex d = point(ring, seg + 1);
            v.insert(v.end(), {a, b, c, a, c, d});
        }
    }
    return v;
}

std::vector<Vertex> PlaneMesh() {
    const glm::vec3 n(0, 1, 0);
    return {{{-0.5f, 0, -0.5f}, n}, {{0.5f, 0, -0.5f}, n}, {{0.5f, 0, 0.5f}, n},
            {{-0.5f, 0, -0.5f}, n}, {{0.5f, 0, 0.5f}, n},  {{-0.5f, 0, 0.5f}, n}};
}

void DrawMesh(const std::vector<Vertex>& mesh) {
    glBegin(GL_TRIANGLES);
    for (const Vertex& v : mesh) {
        glNormal3f(v.normal.x, v.normal.y, v.normal.z);
        glVertex3f(v.position.x, v.position.y, v.position.z);
    }
    glEnd();
}

// Without a main camera the view is from behind and above the start of the level.
glm::mat4 FallbackView() {
    // The view is the inverse of the eye's placement: at (0, 6, -9), looking along +z and dropping
    // 0.45 for each unit forward, about 24 degrees down. The left-handed look-at turns +z to that
    // direction, as the projection in Draw expects.
    return glm::inverse(glm::translate(glm::mat4(1), glm::vec3(0, 6, -9)) *
                        glm::mat4_cast(glm::quatLookAtLH(glm::normalize(glm::vec3(0, -0.45f, 1)),
                                                         glm::vec3(0, 1, 0))));
}

} // namespace

struct GlScene::Mesh {
    std::vector<Vertex> cube = CubeMesh();
    std::vector<Vertex> sphere = RoundMesh(0.5f, 0.0f);
    std::vector<Vertex> capsule = RoundMesh(0.25f, 0.5f);
    std::vector<Vertex> plane = PlaneMesh();
};

// The object owns the meshes through a plain pointer, since the header only declares Mesh. The
// destructor must therefore stay in this file, where the type is complete.
GlScene::GlScene() : meshes_(new Mesh) {}
GlScene::~GlScene() {
    delete meshes_;
}

void GlScene::Draw(Runtime& runtime, glm::ivec2 screen, bool debugShapes) {
    glViewport(0, 0, screen.x, screen.y);
    glClearColor(0.55f, 0.75f, 0.95f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The modelview matrix carries the object's scale, which would change the length of the
    // normals and so the brightness.
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    const float ambient[4] = {0.45f, 0.45f, 0.45f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    // A window of height 0 must not divide by zero.
    const float aspect = static_cast<float>(screen.x) / static_cast<float>(std::max(screen.y, 1));
    const Camera* camera = Camera::Main();
    const float fov = camera ? camera->FieldOfView() : 60.0f;
    const float nearPlane = camera ? camera->NearClipPlane() : 0.3f;
    const float farPlane = camera ? camera->FarClipPlane() : 1000.0f;
    // The engine's cameras look along +z; GL's eye looks along -z, hence the flip.
    const glm::mat4 projection = glm::perspective(glm::radians(fov), aspect, nearPlane, farPlane) *
                                 glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(glm::value_ptr(projection));
    glMatrixMode(GL_MODELVIEW);
    const glm::mat4 view = camera ? camera->WorldToCameraMatrix() : FallbackView();
    glLoadMatrixf(glm::value_ptr(view));
    const float lightDir[4] = {0.3f, 1.0f, -0.4f, 0.0f};
    // GL transforms the light by the modelview matrix current at this call. It must hold the view
    // alone, so that the light stays fixed in the world and does not turn with the camera. The w
    // of 0 makes it a direction, without a position.
    glLightfv(GL_LIGHT0, GL_POSITION, lightDir);

    std::vector<std::pair<const Renderer*, float>> transparent;
    auto drawOne = [&](const Renderer& r) {
        const Color c = r.SharedMaterial() ? r.SharedMaterial()->MainColor() : Color{};
        glColor4f(c.r, c.g, c.b, c.a);
        // This replaces the matrix without saving the old one; whatever is drawn next has to load
        // its own.
        glLoadMatrixf(glm::value_ptr(view * r.GetTransform().LocalToWorld()));
        switch (r.Mesh()) {
        case MeshKind::Cube:
            DrawMesh(meshes_->cube);
            break;
        case MeshKind::Sphere:
            DrawMesh(meshes_->sphere);
            break;
        case MeshKind::Capsule:
            DrawMesh(meshes_->capsule);
            break;
        case MeshKind::Plane:
            DrawMesh(meshes_->plane);
            break;
        }
    };
    for (Scene* scene : {&runtime.PersistentScene(), &runtime.ActiveScene()}) {
        for (const auto& o : scene->Objects()) {
            if (!o->ActiveInHierarchy()) {
                continue;
            }
            for (const Renderer* r : o->GetComponents<Renderer>()) {
                if (!r->Enabled()) {
                    continue;
                }
                const Color c = r->SharedMaterial() ? r->SharedMaterial()->MainColor() : Color{};
                // Just under 1, so that rounding in a colour does not send an opaque object to the
                // sorted pass.
                if (c.a < 0.999f) {
                    // One depth per renderer, taken at its position, so large or interlocking
                    // shapes are ordered only roughly. View space still has +z ahead here, as the
                    // flip is in the projection: an object at z = 20 is farther than one at z = 5
                    // and is drawn first.
                    const glm::vec3 p =
                        glm::vec3(view * glm::vec4(r->GetTransform().Position(), 1));
                    transparent.emplace_back(r, p.z);
                } else {
                    drawOne(*r);
                }
            }
        }
    }
    // Far to near, without writing depth, so they blend over what is behind them.
    std::sort(transparent.begin(), transparent.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const auto& [r, depth] : transparent) {
        drawOne(*r);
    }
    // The next frame's glClear would leave the depth buffer uncleared if writing stayed off.
    glDepthMask(GL_TRUE);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    if (debugShapes) {
        // Over everything, so shapes inside solid objects show too.
        glDisable(GL_DEPTH_TEST);
        // The lines are in world space, so the last object's matrix has to give way to the view
        // alone.
        glLoadMatrixf(glm::value_ptr(view));
        glBegin(GL_LINES);
        for (const DebugDraw::LineShape& line : DebugDraw::Collect()) {
            glColor4f(line.color.r, line.color.g, line.color.b, line.color.a);
            glVertex3f(line.from.x, line.from.y, line.from.z);
            glVertex3f(line.to.x, line.to.y, line.to.z);
        }
        glEnd();
        glEnable(GL_DEPTH_TEST);
    }
}

} // namespace Engine
