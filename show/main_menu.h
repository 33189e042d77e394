// The show mode's main menu: one label at a time at column 62, row 11 of
// the menu backdrop, sliding out of and into the frame (rows 8-14) with the
// arrow keys; the music and volume keys; TAB's hidden prompt. The menu
// writes straight into video memory, never through the console, since the
// tick handler draws the VU meters through the console meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "show/show_state.h"

namespace obelisk {
class Machine;
}

namespace obelisk::show {

// Runs until Enter or Esc: LastKey 13 or 27, MainChoice = Selection (Esc
// too). Up/Down (or 'H'/'P') move with wrap, 'p'/'s' switch the music,
// ']'/'[' set the volume, TAB opens the hidden prompt and then the menu
// starts again at intro. Every other key is read and dropped.
void ShowMainMenu(Machine& machine, ShowState& state);

// The incoming label: the dotted label of Selection.
void DecorateLabel(ShowState& state);

// Marks in the "on" colours; plays the module from its start if it was
// stopped.
void TurnMusicOn(Machine& machine, ShowState& state);
// Marks in the "off" colours; stops the module if it played.
void TurnMusicOff(Machine& machine, ShowState& state);

// Tells the kit Volume and draws the 15-cell bar: Volume div 15 cells of
// character 196 (at most 15), the rest '-'.
void ApplyVolume(Machine& machine, ShowState& state);
void VolumeUp(Machine& machine, ShowState& state);    // +5 below 255, then ApplyVolume
void VolumeDown(Machine& machine, ShowState& state);  // -5 above 0, then ApplyVolume

// The prompt screen with a 7-character input at column 28, row 16; the
// secret word starts the block game. Then the menu backdrop again.
void HiddenPrompt(Machine& machine, ShowState& state);

// One line of at most `max_length` characters through DOS buffered input,
// without its carriage return.
std::string ReadPromptLine(Machine& machine, std::uint8_t max_length);

}  // namespace obelisk::show
