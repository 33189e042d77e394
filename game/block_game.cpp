// The entry the show mode's hidden prompt calls: mode switch, one game, a
// key, and the mode that was there before.
#include "game/block_game.h"

#include "game/block_game_state.h"
#include "platform/machine.h"

namespace obelisk::game {

void PlayBlockGame(Machine& machine, std::optional<std::uint32_t> seed) {
  BlockGame game(machine, seed);
  const std::uint16_t previous_mode = game.GetVesaMode();
  game.SetVesaMode(kGraphicsMode);
  if (game.GetVesaMode() != kGraphicsMode) game.SetVesaMode(kTextMode);
  game.InitBlockGame();
  game.RunBlockGame();
  // The last picture stays until the reader presses a key. An extended key
  // is taken whole, so its scan code is not left for the menu to read.
  Console& console = machine.console();
  if (console.ReadKey() == 0) console.ReadKey();
  game.SetVesaMode(previous_mode);
}

void PlayBlockGame(Machine& machine) { PlayBlockGame(machine, std::nullopt); }

}  // namespace obelisk::game
