// The show mode: the default presentation. Sound start-up, the timed
// intro, the main loop of animated main menu, entry list and article
// viewer, and the exit with the wobble and the music fading out.
#pragma once

#include <cstdint>
#include <memory>

#include "show/show_state.h"

namespace obelisk {
class Machine;
}

namespace obelisk::show {

// The whole show mode; returns after the exit sequence or after a sound
// failure, and the program ends. Makes the show mode's state and links an
// exit procedure that leaves the music, the timer service and the kit
// stopped however the program ends (a Ctrl-Break included).
void RunShowMode(Machine& machine, std::shared_ptr<TickState> tick);

// The same on a state the caller made (tests look at it afterwards).
void RunShowMode(Machine& machine, ShowState& state);

// The exit procedure that RunShowMode links: hands the chain on, then
// stops what still runs of the sound (music, module, timer service, DOS
// clock, kit) the way the exit sequence does.
void LinkShowExit(Machine& machine, std::shared_ptr<ShowState> state);
void StopSoundOnExit(Machine& machine, ShowState& state);

// The timer service's tick procedure: polls the kit.
void SoundTick(Machine& machine);

// The setup, the kit, the module and samples, the voices, the timer at 140 Hz.
// False after a failure, with its message on the screen.
bool StartShowSound(Machine& machine, ShowState& state);

// The screen faded out, a fresh text mode blacked out, the
// backdrops taken, the palette up again over an empty screen.
void PrepareShowScreen(Machine& machine, ShowState& state);

// Captions and palette fades over the logo screens; ends with
// the music playing.
void PlayIntro(Machine& machine, ShowState& state);

// Menu, list and viewer until Esc on the menu or leave.
void RunShowMainLoop(Machine& machine, ShowState& state);

// The show mode's entry list: the plain list on the show mode's state.
void ShowEntryList(Machine& machine, ShowState& state);

// The wobble onto the exit screen, the music faded from Volume to 0, the
// sound shut down.
void RunShowExit(Machine& machine, ShowState& state);

}  // namespace obelisk::show
