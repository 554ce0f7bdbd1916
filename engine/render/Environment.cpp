/*
 * Tracks the enabled environments and answers which one is in force. The list works as a stack in
 * enabling order, with its last entry current.
 */
#include "engine/render/Environment.h"

#include "engine/runtime/Runtime.h"

#include <algorithm>
#include <vector>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Environment, "Environment",
                          "The sky's colours and the distance fog that fades the world into the "
                          "horizon.")

namespace {
std::vector<Environment*>& EnabledEnvironments() {
    static std::vector<Environment*> environments;
    return environments;
}
[[maybe_unused]] const bool kReset = RegisterStaticReset(&Environment::ResetStatics);
} // namespace

void Environment::Reflect(Fields<Environment>& f) {
    f.Field("_zenith", &Environment::_zenith)
        .Field("_horizon", &Environment::_horizon)
        .Field("_fogStart", &Environment::_fogStart)
        .Range(0, 100000)
        .Field("_fogEnd", &Environment::_fogEnd)
        .Range(0.001, 100000)
        .Field("_ground", &Environment::_ground)
        .Field("_groundHeight", &Environment::_groundHeight);
    // Compares two fields, which the single ranges above cannot do. Equal distances are refused as
    // well; the defaults, 35 and 140, pass.
    f.Check([](const Environment& e) {
        if (e._fogEnd <= e._fogStart) {
            throw InvalidField("_fogEnd", "the fog must end beyond where it starts");
        }
    });
}

void Environment::ResetStatics() {
    EnabledEnvironments().clear();
}

const Environment* Environment::Current() {
    // Null when none is enabled, so callers must check.
    return EnabledEnvironments().empty() ? nullptr : EnabledEnvironments().back();
}

void Environment::OnEnable() {
    EnabledEnvironments().push_back(this);
}

void Environment::OnDisable() {
    auto& all = EnabledEnvironments();
    // Removes this one wherever it stands. If it was last, the one enabled before it takes over
    // again; otherwise the current one stays.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

} // namespace Engine
