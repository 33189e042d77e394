// The intro's typed captions with their keyed sound effect, and the column
// wipes that bring the menu backdrops in.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "show/show_state.h"

namespace obelisk {
class Machine;
}

namespace obelisk::show {

// A tracker's piano keyboard: the bottom letter row the white keys of the
// first octave with the sharps on the row above, the top letter row one
// octave higher with the sharps on the digit row. Position i (from 0) is
// the semitone i above the lowest note; the last seven are unused (0).
inline constexpr std::array<char, 36> NoteKeys = {
    'Z', 'S', 'X', 'D', 'C', 'V', 'G', 'B', 'H', 'N', 'J', 'M', 'Q', '2', 'W', '3', 'E', 'R',
    '5', 'T', '6', 'Y', '7', 'U', 'I', '9', 'O', '0', 'P', 0,   0,   0,   0,   0,   0,   0,
};

// Amiga note periods of four octaves, lowest note first. The keys reach
// the first three; the fourth is kept with them.
inline constexpr std::array<std::uint16_t, 48> NotePeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  //
    107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56,
};

// Plays WooshSample on voice 0 at the period of every position of NoteKeys
// that holds NoteKey (none: nothing plays).
void PlayKeyNote(Machine& machine, const ShowState& state);

// Caption runs in from the left edge, one character more per display
// frame, then glides right until it stands centred on CaptionRow, starting
// at column 40 - length div 2, with a blank before it. Console output in
// the console's current colour.
void TypeCaptionFromLeft(Machine& machine, ShowState& state);
// The same from the right edge (column 80 is never written), gliding left
// and leaving a blank after the caption.
void TypeCaptionFromRight(Machine& machine, ShowState& state);

// Every cell to character 0 on black.
void BlankImage(ScreenBuffer& image);

// Reveals `image` (taken as a copy) on the screen one full-height column at
// a time, from column 80 to 1 when from_right is nonzero, else from 1 to 80,
// with the console's ordinary wait of delay_ms after each column.
void WipeIn(Machine& machine, ScreenBuffer image, std::uint8_t from_right, std::uint16_t delay_ms);

// 4000 bytes of cells into text memory at B800:offset, unchanged.
void CopyCellsToScreen(Machine& machine, std::span<const std::uint8_t> cells, std::uint16_t offset = 0);

}  // namespace obelisk::show
