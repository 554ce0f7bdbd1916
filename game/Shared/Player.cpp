/*
 * Makes the player reachable through the level hub; a later player replaces an earlier one.
 */
#include "game/Shared/Player.h"

#include "engine/scene/TypeRegistry.h"
#include "game/Shared/LevelInfo.h"

namespace Shared {

ENGINE_REGISTER_COMPONENT(Player, "Shared.Player", "Marks the player character.")

void Player::OnCreate() {
    LevelInfo::Player = this;
}

} // namespace Shared
