#include "game/Obstacles/Obstacle.h"

namespace Obstacles {

ENGINE_REGISTER_COMPONENT(Obstacle, "Obstacles.Obstacle")

} // namespace Obstacles
