// The hidden falling-block game behind the show mode's prompt.
#pragma once

namespace obelisk {
class Machine;
}

namespace obelisk::game {

// Switches the video mode, plays one game, waits for a key and restores the
// mode that was active before (a fresh mode set: the caller redraws).
void PlayBlockGame(Machine& machine);

}  // namespace obelisk::game
