#include "game/Morphing/Guide/PosePoint.h"

#include "game/Morphing/Guide/Teleporter.h"

namespace Morphing::Guide {

ENGINE_REGISTER_COMPONENT(PosePoint, "Morphing.Guide.PosePoint")

void PosePoint::Reflect(Engine::Fields<PosePoint>& f) {
    f.Field("_horizontal", &PosePoint::_horizontal).Field("_vertical", &PosePoint::_vertical);
}

void PosePoint::OnCreate() {
    Teleporter::RegisterPoint(*this);
}

} // namespace Morphing::Guide
