#include "game/block_game.h"

#include "platform/machine.h"

namespace obelisk::game {

void PlayBlockGame(Machine&) {}

}  // namespace obelisk::game
