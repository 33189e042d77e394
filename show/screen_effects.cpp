#include "show/screen_effects.h"

#include <string>

#include "platform/machine.h"
#include "video/screen.h"

namespace obelisk::show {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCentreColumn = 40;
constexpr std::uint16_t kTextSegment = 0xB800;
constexpr std::uint16_t kInputStatusOffset = 6;  // from the CRTC base port
constexpr std::uint8_t kVerticalRetrace = 0x08;

// One typing step a display frame. The retrace wait returns at once while
// a retrace is still in progress, and a step's cursor move and write take
// less than the retrace lasts; so the step first lets the retrace it may
// still be in go by.
void WaitForStepFrame(Machine& machine, video::Timing& timing) {
  const auto status =
      static_cast<std::uint16_t>(machine.memory().Read16(bda::kSegment, bda::kCrtcBase) + kInputStatusOffset);
  machine.PollPortUntil(status, kVerticalRetrace, 0);
  timing.WaitRetrace();
}

int FinalColumn(const std::string& caption) { return kCentreColumn - static_cast<int>(caption.size()) / 2; }

std::uint8_t CursorByte(int value) { return static_cast<std::uint8_t>(value); }

}  // namespace

void PlayKeyNote(Machine& machine, const ShowState& state) {
  SoundKit& kit = machine.kit();
  for (std::size_t i = 0; i < NoteKeys.size(); ++i) {
    if (NoteKeys[i] != state.NoteKey || !state.WooshSample) continue;
    kit.PlaySample(0, *state.WooshSample);
    kit.SetVoicePeriod(0, NotePeriods[i]);
  }
}

void TypeCaptionFromLeft(Machine& machine, ShowState& state) {
  Console& console = machine.console();
  const std::string& caption = state.Caption;
  const int length = static_cast<int>(caption.size());
  const auto row = CursorByte(state.CaptionRow);
  for (int i = 1; i <= length; ++i) {
    video::PlaceCursor(machine, 1, row);
    WaitForStepFrame(machine, state.timing);
    console.Write(video::RightChars(caption, CursorByte(i)));
  }
  // The leading blank wipes the cell the caption leaves.
  const std::string moving = " " + caption;
  for (int column = 1; column <= FinalColumn(caption) - 1; ++column) {
    video::PlaceCursor(machine, CursorByte(column), row);
    WaitForStepFrame(machine, state.timing);
    console.Write(moving);
  }
}

void TypeCaptionFromRight(Machine& machine, ShowState& state) {
  Console& console = machine.console();
  const std::string& caption = state.Caption;
  const int length = static_cast<int>(caption.size());
  const auto row = CursorByte(state.CaptionRow);
  for (int i = 1; i <= length; ++i) {
    video::PlaceCursor(machine, CursorByte(kColumns - i), row);
    WaitForStepFrame(machine, state.timing);
    console.Write(video::LeftChars(caption, CursorByte(i)));
  }
  // The trailing blank wipes the cell the caption leaves.
  const std::string moving = caption + " ";
  for (int i = length + 1; i <= kCentreColumn + length / 2; ++i) {
    video::PlaceCursor(machine, CursorByte(kColumns - i), row);
    WaitForStepFrame(machine, state.timing);
    console.Write(moving);
  }
}

void BlankImage(ScreenBuffer& image) { image.fill(0); }

void WipeIn(Machine& machine, ScreenBuffer image, std::uint8_t from_right, std::uint16_t delay_ms) {
  int column = from_right != 0 ? kColumns : 1;
  const int step = from_right != 0 ? -1 : 1;
  while (column >= 1 && column <= kColumns) {
    for (int row = 1; row <= kRows; ++row) {
      const auto offset = static_cast<std::size_t>(((row - 1) * kColumns + column - 1) * 2);
      machine.memory().Write(kTextSegment, static_cast<std::uint16_t>(offset),
                             std::span<const std::uint8_t>(image.data() + offset, 2));
    }
    machine.console().Delay(delay_ms);
    column += step;
  }
}

void CopyCellsToScreen(Machine& machine, std::span<const std::uint8_t> cells, std::uint16_t offset) {
  machine.memory().Write(kTextSegment, offset, cells);
}

}  // namespace obelisk::show
