/*
 * Reads the physics section of a project into settings and keeps the table of which layers
 * collide. FromProject starts from the defaults and overrides only the settings present, so a
 * project without the section gets the defaults. A malformed value ends the reading with an error
 * that points at its place in the JSON.
 */
#include "engine/physics/PhysicsSettings.h"

#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"

#include <string>

namespace Engine {

// Both rows change together so the table stays symmetric: turning off 2 and 5 clears bit 5 of row
// 2 and bit 2 of row 5.
void PhysicsSettings::SetCollide(int a, int b, bool collide) {
    const unsigned ia = Index(a);
    const unsigned ib = Index(b);
    if (collide) {
        collides[ia] |= 1u << ib;
        collides[ib] |= 1u << ia;
    } else {
        collides[ia] &= ~(1u << ib);
        collides[ib] &= ~(1u << ia);
    }
}

namespace {

// Being noreturn, it lets LayerOf end on a failure without returning a value, so FailAt must not
// come back.
[[noreturn]] void Fail(const Project& project, const std::string& pointer, std::string reason) {
    project.FailAt(pointer, std::move(reason));
}

// Accepts a name or a number; the pointer serves only to place the error.
int LayerOf(const Project& project, const Json& j, const std::string& pointer) {
    if (j.is_string()) {
        const int layer = project.LayerIndex(j.get<std::string>());
        if (layer < 0) {
            Fail(project, pointer, "unknown layer '" + j.get<std::string>() + "'");
        }
        return layer;
    }
    // Read wide: a large number must not wrap onto a layer of the 32.
    if (j.is_number_integer() && j.get<std::int64_t>() >= 0 && j.get<std::int64_t>() <= 31) {
        return static_cast<int>(j.get<std::int64_t>());
    }
    Fail(project, pointer, "expected a layer name or a number from 0 to 31");
}

} // namespace

PhysicsSettings PhysicsSettings::FromProject(const Project& project) {
    PhysicsSettings s;
    const Json& raw = project.Raw();
    if (!raw.is_object() || !raw.contains("physics")) {
        return s;
    }
    const Json& p = raw["physics"];
    if (!p.is_object()) {
        Fail(project, "/physics", "expected an object");
    }
    // Unknown keys are refused before any value is read, so a misspelled setting is reported
    // instead of silently leaving its default.
    for (auto it = p.begin(); it != p.end(); ++it) {
        if (it.key() != "gravity" && it.key() != "queriesHitTriggers" &&
            it.key() != "ignoreLayerCollisions") {
            Fail(project, "/physics/" + it.key(),
                 "unknown physics setting (known: gravity, queriesHitTriggers, "
                 "ignoreLayerCollisions)");
        }
    }
    ReadContext context;
    context.project = &project;
    if (p.contains("gravity")) {
        const Json& g = p["gravity"];
        try {
            FieldCodec<glm::vec3>::Read(s.gravity, g, context);
        } catch (const FieldError& e) {
            // The codec's error is reported again with the setting's place in the project.
            Fail(project, "/physics/gravity", std::string("expected [x, y, z]: ") + e.what());
        }
    }
    if (p.contains("queriesHitTriggers")) {
        if (!p["queriesHitTriggers"].is_boolean()) {
            Fail(project, "/physics/queriesHitTriggers", "expected true or false");
        }
        s.queriesHitTriggers = p["queriesHitTriggers"].get<bool>();
    }
    if (p.contains("ignoreLayerCollisions")) {
        const Json& list = p["ignoreLayerCollisions"];
        if (!list.is_array()) {
            Fail(project, "/physics/ignoreLayerCollisions", "expected an array of layer pairs");
        }
        for (size_t i = 0; i < list.size(); ++i) {
            // Indices count from 0, so a bad first layer in the second pair is reported at
            // "/physics/ignoreLayerCollisions/1/0".
            const std::string ptr = "/physics/ignoreLayerCollisions/" + std::to_string(i);
            if (!list[i].is_array() || list[i].size() != 2) {
                Fail(project, ptr, "expected a pair of layers, [\"A\", \"B\"]");
            }
            const int a = LayerOf(project, list[i][0], ptr + "/0");
            const int b = LayerOf(project, list[i][1], ptr + "/1");
            // A pair naming one layer twice stops that layer from colliding with itself; a
            // repeated pair changes nothing.
            s.SetCollide(a, b, false);
        }
    }
    return s;
}

} // namespace Engine
