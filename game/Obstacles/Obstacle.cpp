/*
 * Registers a marker component that has no fields or behaviour of its own.
 */
#include "game/Obstacles/Obstacle.h"

namespace Obstacles {

ENGINE_REGISTER_COMPONENT(Obstacle, "Obstacles.Obstacle",
                          "Marks an obstacle; what touching it does depends on its layer.")

} // namespace Obstacles
