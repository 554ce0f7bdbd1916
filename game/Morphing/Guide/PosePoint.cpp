/*
 * Holds the pose asked for at one place in the level, hands itself to the guide's static buffer on
 * creation, and draws a debug marker while enabled.
 */
#include "game/Morphing/Guide/PosePoint.h"

#include "engine/core/Transform.h"
#include "engine/render/DebugDraw.h"
#include "game/Morphing/Guide/Teleporter.h"

namespace Morphing::Guide {

ENGINE_REGISTER_COMPONENT(PosePoint, "Morphing.Guide.PosePoint",
                          "A spot along the level with the shape the guide asks for there.")

void PosePoint::Reflect(Engine::Fields<PosePoint>& f) {
    f.Field("_horizontal", &PosePoint::_horizontal).Field("_vertical", &PosePoint::_vertical);
}

void PosePoint::OnCreate() {
    // The buffer sorts by the position at this moment, so moving the point later does not change
    // its place in the order.
    Teleporter::RegisterPoint(*this);
}

void PosePoint::OnEnable() {
    Engine::DebugDraw::Requests.Subscribe<&PosePoint::DrawDebug>(this);
}

void PosePoint::OnDisable() {
    Engine::DebugDraw::Requests.Unsubscribe<&PosePoint::DrawDebug>(this);
}

// A thin box half a unit above the point, a line towards the best pose and a dot.
void PosePoint::DrawDebug() {
    const Engine::Color blue{0, 0, 1, 1};
    const Engine::Color yellow{1, 0.92f, 0.016f, 1};
    const glm::vec3 center = GetTransform().Position() + glm::vec3(0, 0.5f, 0);
    Engine::DebugDraw::WireBox(center, {0.6f, 0.6f, 0.03f}, blue);
    // The pose is drawn along the world axes, whatever the point's rotation: (1, 0) ends 0.3 along
    // x.
    Engine::DebugDraw::Line(center, center + 0.3f * glm::vec3(_horizontal, _vertical, 0), yellow);
    Engine::DebugDraw::WireSphere(center, 0.03f, yellow);
}

} // namespace Morphing::Guide
