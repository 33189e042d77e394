// The hidden falling-block game behind the show mode's prompt.
#pragma once

#include <cstdint>
#include <optional>

namespace obelisk {
class Machine;
}

namespace obelisk::game {

// Switches the video mode, plays one game, waits for a key and restores the
// mode that was active before (a fresh mode set: the caller redraws).
void PlayBlockGame(Machine& machine);
// The same with the shapes drawn from a fixed seed instead of the time of
// day, so a game can be replayed exactly.
void PlayBlockGame(Machine& machine, std::optional<std::uint32_t> seed);

}  // namespace obelisk::game
