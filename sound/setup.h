// The sound setup: five pick-list pages over the setup backdrop that choose
// the card, its port, IRQ, DMA channel and mixing rate, stored in the 8
// bytes of SOUND.CFG. When SOUND.CFG can be read nothing is asked.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/kit.h"

namespace obelisk {
class Machine;
}

namespace obelisk::video {
class Palette;
}

namespace obelisk::sound {

inline constexpr char kSoundConfigName[] = "SOUND.CFG";

// One pick list, handed to ChooseFromMenu by value: the list pads its own
// copy of the items.
struct MenuList {
  static constexpr std::size_t kMaxItems = 25;
  std::int16_t count = 0;                    // 1 to 25
  std::array<std::string, kMaxItems> items;  // the first `count` are used
  std::uint16_t text_colour = 0;             // low byte: every item's text colour
  std::uint16_t highlight_colour = 0;        // low byte: the highlighted item's background
};

// The setup's module state.
struct SetupState {
  // The record the pages fill and the file receives (its unused byte stays 0).
  SoundConfig working;
  // Only tests whether SOUND.CFG can be read.
  SoundConfig scratch;
  // Reused by every page: text colour 4 (teal on the pages), highlight
  // colour 5 (dark blue).
  MenuList menu{0, {}, 4, 5};
  std::int16_t pick = 0;
};

// Runs the pages unless SOUND.CFG can be read, then writes the working
// record to SOUND.CFG. A file that cannot be written is not reported: the
// next start simply asks again.
void RunSoundSetup(Machine& machine, video::Palette& palette, SetupState& state);

// Draws the list from the cursor down and lets Up and Down move the
// highlight (wrapping at both ends) until Enter or F1; gives back the
// 1-based item. The first drawing shows the items as given, every later one
// padded with spaces to the longest. Keys typed ahead are discarded before
// each redraw of the highlight. The highlight's background is still set
// when it returns; the caller resets it.
std::int16_t ChooseFromMenu(Machine& machine, MenuList list);

// Reads SOUND.CFG into `config`. False when all 8 bytes arrived; true when
// the file does not open (missing or read-only) or holds fewer than 8 bytes
// (the bytes that did arrive are in the record by then).
bool LoadSoundConfig(Machine& machine, SoundConfig& config);

}  // namespace obelisk::sound
