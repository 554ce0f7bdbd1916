#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>
#include <map>
#include <utility>
#include <vector>

namespace Morphing::Guide {

class PosePoint;
class PoseColor;

// The guide's movement: it waits at its scene placement, and each time the player runs
// into it it moves on to the next pose point (in the order of the points' world z,
// smallest first) and tells its colouring the point's best pose. After the last point, or
// when the level fails, it hides.
class Teleporter : public Engine::Component {
public:
    // Every pose point calls this on its creation; the key is its world z at that moment.
    static void RegisterPoint(PosePoint& point);

    int PositionId() const { return _posId; }
    int PointCount() const { return static_cast<int>(_pointList.size()); }
    static int BufferedPointCount() { return static_cast<int>(_BufferPointList.size()); }

    void OnFirstFrame() override;
    // The player running into the guide moves it on; anything else leaves it.
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<Teleporter>& f);
    static void ResetStatics();

private:
    using PointMap = std::map<float, Engine::Ref<PosePoint>>;

    PosePoint* _activePoint() const;
    void SetPose(int id);
    void NextPoint();
    void Hide();

    static inline PointMap _BufferPointList;

    Engine::Ref<PoseColor> _colorizer;
    glm::vec3 _poseShift{0.0f};
    int _posId = -1;
    // Ascending by key, as taken from the buffer.
    std::vector<std::pair<float, Engine::Ref<PosePoint>>> _pointList;
};

} // namespace Morphing::Guide
