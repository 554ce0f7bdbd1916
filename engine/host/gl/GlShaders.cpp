/*
 * GLSL sources for the programs GlScene draws with. They carry no version line, since GlProgram
 * puts kGlslHeader in front of them. The attribute locations and uniform names are a contract with
 * the C++ side: locations must agree with the vertex layouts, and a renamed uniform is silently
 * ignored because its lookup yields -1.
 */
#include "engine/host/gl/GlShaders.h"

namespace Engine::GlShaders {

// Besides the clip position it passes on the world position for fog and highlights, and the
// position as the sun sees it for the shadow lookup.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
// Merged meshes carry each piece's colour; a renderer's mesh has none and reads white.
layout(location = 2) in vec3 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColor;
out vec4 vLight;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    vNormal = uNormalMatrix * aNormal;
    vLight = uLightViewProjection * world;
    gl_Position = uViewProjection * world;
}
)";

// Lit averages nine shadow comparisons around the pixel and counts what lies outside the map as
// sunlit. Its bias grows as the surface turns edge-on to the sun, where self-shadowing is worst.
// Fog is squared to come in gently: between 35 and 140, a point 87.5 away is halfway and gets a
// quarter of the fog colour.
const char* const kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vColor;
in vec4 vLight;
uniform vec4 uColor;
uniform vec3 uEye;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel;
out vec4 fragColor;

float Lit(vec3 n) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.z > 1.0 || p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0) {
        return 1.0;
    }
    float bias = mix(0.0025, 0.0006, clamp(dot(n, uSunDirection), 0.0, 1.0));
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x) {
        for (int y = -1; y <= 1; ++y) {
            sum += texture(uShadow, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
        }
    }
    return sum / 9.0;
}

void main() {
    vec3 toEye = uEye - vWorld;
    vec3 n = normalize(vNormal);
    // Planes and thin boxes are seen from both sides.
    if (dot(n, toEye) < 0.0) {
        n = -n;
    }
    float diffuse = max(dot(n, uSunDirection), 0.0);
    float lit = diffuse > 0.0 ? Lit(n) : 0.0;
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 halfway = normalize(normalize(toEye) + uSunDirection);
    float specular = pow(max(dot(n, halfway), 0.0), 40.0) * 0.18 * lit;
    vec3 color = uColor.rgb * vColor * (ambient + uSunColor * diffuse * lit) + uSunColor * specular;
    float fog = clamp((length(toEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    fragColor = vec4(mix(color, uFogColor, fog * fog), uColor.a);
}
)";

const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

// Depth is written without any fragment output, so there is nothing to do here.
const char* const kDepthFragment = R"(
void main() {}
)";

// One triangle over the whole viewport; each pixel's colour comes from the direction the
// camera sees through it, so the horizon stays where the world's is.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vNdc = corner * 2.0 - 1.0;
    gl_Position = vec4(vNdc, 1.0, 1.0);
}
)";

// The square root brings the zenith's colour in quickly: a ray with y = 0.25 is already half
// zenith. For the ground, an eye 6 above it and a ray with y = -0.1 meet it 60 units away.
const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uEye;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec4 uGround;
uniform float uGroundHeight;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 ray = normalize(far.xyz / far.w - uEye);
    float up = clamp(ray.y, 0.0, 1.0);
    vec3 sky = mix(uHorizon, uZenith, sqrt(up));
    // Below the horizon the ray meets the level's ground, fogged as the lit scene is, so it
    // runs out to where the sky begins; drawn here it costs no more than the sky itself.
    if (uGround.a > 0.0 && ray.y < 0.0 && uEye.y > uGroundHeight) {
        float distance = (uGroundHeight - uEye.y) / ray.y;
        float fog = clamp((distance - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
        sky = mix(uGround.rgb, uHorizon, fog * fog);
    }
    fragColor = vec4(sky, 1.0);
}
)";

// Line ends are already in world space, so there is no model matrix.
const char* const kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const kLineFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

} // namespace Engine::GlShaders
