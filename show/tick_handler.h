// The BIOS user-tick hook (interrupt 1Ch): the show mode's VU meters and
// the one-shot caption fade, both switched by flags the main flow sets;
// the bar glyph the meters are drawn with; the font-height measurement.
// The hook lives from start-up to the end of the program in every mode.
// With both switches off, as the plain mode keeps them, the handler only
// passes each tick on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/interrupts.h"
#include "platform/kit.h"
#include "platform/runtime.h"

namespace obelisk {
class Machine;
}

namespace obelisk::video {
class Timing;
class Palette;
}  // namespace obelisk::video

namespace obelisk::show {

// The meters' bar: character 228 redrawn as a thin horizontal bar, one
// byte per scan line from the top, bit 7 the leftmost pixel.
inline constexpr std::uint8_t kVuCharacter = 228;
inline constexpr std::array<std::uint8_t, 16> VuGlyph = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0xF7, 0xEF, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

struct TickState {
  std::uint8_t VuEnabled = 0;    // 1: draw the VU meters on each tick
  std::uint8_t FadePending = 0;  // 1: fade the caption on the next tick
  std::int16_t FontHeight = 16;  // scan lines per character, measured at start-up
  InterruptVector saved_tick_vector;        // what 1Ch held before the hook
  Runtime::ExitProc previous_exit_proc;     // the exit chain's link after us
  // The show mode's one Timing and Palette, lent to the handler for the
  // show mode's run; without them both switches count as off.
  video::Timing* timing = nullptr;
  video::Palette* palette = nullptr;
};

// Saves vector 1Ch, links RemoveTickHook into the exit chain and puts
// VuTickHandler on 1Ch. The state is shared with the handler and the exit
// procedure, which may run after the caller's frame has gone.
void InstallTickHook(Machine& machine, std::shared_ptr<TickState> state);

// The exit procedure: hands the exit chain on, then restores vector 1Ch.
void RemoveTickHook(Machine& machine, TickState& state);

// The interrupt 1Ch handler: reads the kit's voice levels, draws the meters
// while VuEnabled, runs the caption fade when FadePending, then passes the
// tick on. A Ctrl-Break the console notes meanwhile is left for the main
// flow to act on.
void VuTickHandler(Machine& machine, TickState& state);

// The handler's meter drawing for one tick: voices 0-3 from `table`, through
// the console in colour 1 on black; palette entry 1 brighter while a voice
// is loud. Needs the lent Timing and Palette.
void DrawVuMeters(Machine& machine, const TickState& state, const VoiceStatusTable& table);

void EnableVuMeters(TickState& state);
void DisableVuMeters(TickState& state);
void StartTimedFade(TickState& state);
void EndTimedFade(TickState& state);

// Character 228 takes VuGlyph. Every text mode set restores the standard
// font, so the show mode calls this each time it enters the main menu.
void LoadVuGlyph(Machine& machine, const TickState& state);

// Writes a 16-line pattern into the font (plane 2) for character `code`:
// the last FontHeight lines of the pattern fill the character's first
// FontHeight scan lines.
void WriteFontGlyph(Machine& machine, const TickState& state, const std::array<std::uint8_t, 16>& pattern,
                    std::uint8_t code);

// The sequencer's character map select: (map A, map B), each 0-7.
std::pair<std::uint8_t, std::uint8_t> ReadCharMapSelect(Machine& machine);

// FontHeight from the BIOS data area: 8 on a one-row count of 0, 13 for 43
// or 50 rows, else the character height the BIOS records.
void DetectFontHeight(Machine& machine, TickState& state);

}  // namespace obelisk::show
