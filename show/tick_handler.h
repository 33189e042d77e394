// The BIOS user-tick hook (interrupt 1Ch) and the font-height measurement.
// The hook lives from start-up to the end of the program in every mode.
// With both switches off, as the plain mode keeps them, the handler only
// passes each tick on.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/interrupts.h"
#include "platform/runtime.h"

namespace obelisk {
class Machine;
}

namespace obelisk::show {

struct TickState {
  std::uint8_t VuEnabled = 0;    // 1: draw the VU meters on each tick
  std::uint8_t FadePending = 0;  // 1: fade the caption on the next tick
  std::int16_t FontHeight = 16;  // scan lines per character, measured at start-up
  InterruptVector saved_tick_vector;        // what 1Ch held before the hook
  Runtime::ExitProc previous_exit_proc;     // the exit chain's link after us
};

// Saves vector 1Ch, links RemoveTickHook into the exit chain and puts
// VuTickHandler on 1Ch. The state is shared with the handler and the exit
// procedure, which may run after the caller's frame has gone.
void InstallTickHook(Machine& machine, std::shared_ptr<TickState> state);

// The exit procedure: hands the exit chain on, then restores vector 1Ch.
void RemoveTickHook(Machine& machine, TickState& state);

// The interrupt 1Ch handler.
void VuTickHandler(Machine& machine, TickState& state);

// FontHeight from the BIOS data area: 8 on a one-row count of 0, 13 for 43
// or 50 rows, else the character height the BIOS records.
void DetectFontHeight(Machine& machine, TickState& state);

}  // namespace obelisk::show
