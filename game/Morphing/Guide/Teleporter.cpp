#include "game/Morphing/Guide/Teleporter.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Runtime.h"
#include "game/Morphing/Guide/PoseColor.h"
#include "game/Morphing/Guide/PosePoint.h"
#include "game/Shared/LevelInfo.h"

#include <fmt/format.h>

namespace Morphing::Guide {

ENGINE_REGISTER_COMPONENT(
    Teleporter, "Morphing.Guide.Teleporter",
    "Moves the pose guide on to the next pose point each time the player reaches it.")
namespace {
[[maybe_unused]] const bool kReset = Engine::RegisterStaticReset(&Teleporter::ResetStatics);
}

using Shared::LevelInfo;

void Teleporter::Reflect(Engine::Fields<Teleporter>& f) {
    f.Field("_colorizer", &Teleporter::_colorizer).Field("_poseShift", &Teleporter::_poseShift);
}

void Teleporter::ResetStatics() {
    _BufferPointList.clear();
}

void Teleporter::RegisterPoint(PosePoint& point) {
    const float key = point.GetTransform().Position().z;
    auto [it, added] = _BufferPointList.try_emplace(key, &point);
    if (added) {
        return;
    }
    if (it->second.IsNone()) {
        // Left behind by a scene without a guide and destroyed with it: not a rival.
        it->second = &point;
        return;
    }
    Engine::Log::Error(fmt::format("Pose point '{}' is at z = {}, where pose point '{}' already "
                                   "is; it is left out of the guide's points",
                                   point.GetSceneObject().Name(), key,
                                   it->second->GetSceneObject().Name()),
                       &point.GetSceneObject());
}

void Teleporter::OnFirstFrame() {
    // Every point of the scene registered on its creation, before any first frame.
    _pointList.clear();
    for (const auto& [key, point] : _BufferPointList) {
        if (!point.IsNone()) {
            _pointList.emplace_back(key, point);
            // The guide is parented to each point in turn while the level runs.
            point->GetTransform().ReserveChildren(1);
        }
    }
    _BufferPointList.clear();
    LevelInfo::LevelFailedEvent.Subscribe<&Teleporter::Hide>(this);
}

void Teleporter::OnDestroy() {
    LevelInfo::LevelFailedEvent.Unsubscribe<&Teleporter::Hide>(this);
}

void Teleporter::OnTriggerEnter(Engine::Collider& other) {
    if (other.GetSceneObject().Tag() == "Player") {
        NextPoint();
    }
}

PosePoint* Teleporter::_activePoint() const {
    if (_posId < 0 || _posId >= static_cast<int>(_pointList.size())) {
        return nullptr;
    }
    return _pointList[static_cast<size_t>(_posId)].second.Get();
}

void Teleporter::NextPoint() {
    // A point destroyed since it registered is passed over.
    int next = _posId + 1;
    while (next < static_cast<int>(_pointList.size()) &&
           _pointList[static_cast<size_t>(next)].second.IsNone()) {
        ++next;
    }
    if (next < static_cast<int>(_pointList.size())) {
        SetPose(next);
    } else {
        Hide();
    }
}

void Teleporter::SetPose(int id) {
    _posId = id;
    PosePoint* p = _activePoint();
    if (p == nullptr) {
        return;
    }
    Engine::Transform& self = GetTransform();
    // Keeps the local values: the guide takes on the point's rotation and scale.
    self.SetParent(&p->GetTransform(), false);
    self.SetLocalPosition(_poseShift);
    if (PoseColor* colorizer = _colorizer.Get()) {
        colorizer->SetTarget(p->BestPose());
    }
}

void Teleporter::Hide() {
    GetSceneObject().SetActive(false);
}

} // namespace Morphing::Guide
