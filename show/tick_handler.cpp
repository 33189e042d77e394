#include "show/tick_handler.h"

#include <algorithm>
#include <string>

#include "platform/machine.h"
#include "video/palette.h"
#include "video/timing.h"

namespace obelisk::show {
namespace {

constexpr std::uint8_t kUserTickVector = 0x1C;

// Each meter owns 18 cells of its row; on each row the two meters grow
// towards the middle of the screen.
constexpr int kMeterCells = 18;
struct Meter {
  int row;
  int first_column;  // the first of the 18 cells the meter clears
  bool grows_left;   // from the last of its cells towards the first
};
constexpr std::array<Meter, 4> kMeters = {{
    {15, 17, false},
    {15, 44, true},
    {16, 16, false},
    {16, 45, true},
}};

// The meters are colour 1, which is palette entry 1: blue, brighter while
// a voice is loud.
constexpr std::uint8_t kMeterColour = 1;
constexpr std::uint8_t kColourAfterMeters = 11;
constexpr std::uint8_t kMeterEntry = 1;
constexpr DacColour kMeterBlue{0, 0, 32};
constexpr DacColour kMeterLoud{0, 0, 45};
// A level byte runs 0-64; a third of it is the bar's length.
constexpr int kLevelPerCell = 3;

// The caption fade: entry 1, the captions' ink, from its grey to black.
constexpr std::uint8_t kCaptionEntry = 1;
constexpr DacColour kCaptionGrey{50, 50, 50};
constexpr DacColour kBlack{0, 0, 0};
constexpr std::uint8_t kCaptionFadeSteps = 100;
constexpr std::uint8_t kCaptionFadeDelayMs = 5;

// Sequencer and graphics controller, as index/value pairs.
constexpr std::uint16_t kSequencerPort = 0x3C4;
constexpr std::uint16_t kGraphicsPort = 0x3CE;
constexpr std::uint8_t kSeqMapMask = 2, kSeqCharMapSelect = 3, kSeqMemoryMode = 4;
constexpr std::uint8_t kGcReadMap = 4, kGcMode = 5, kGcMisc = 6;
constexpr std::uint16_t kFontSegment = 0xA000;
constexpr int kGlyphSlotBytes = 32;
constexpr std::uint8_t kMonochromeMode = 7;

// The console acts on a pending Ctrl-Break at its next output. Ended from
// in here, the program would leave the interrupted main flow, the timer
// service's busy flag and the interrupt controller half way; so while the
// handler writes, a pending break is taken off the console, and it is
// handed back when the handler is done: the main flow's next console output
// or key read ends the program.
class HeldBreak {
 public:
  explicit HeldBreak(Console& console) : console_(console) {}
  ~HeldBreak() {
    if (held_) console_.set_break_pending(true);
  }
  HeldBreak(const HeldBreak&) = delete;
  HeldBreak& operator=(const HeldBreak&) = delete;

  void Write(std::string_view text) {
    Hold();
    console_.Write(text);
  }

 private:
  void Hold() {
    held_ = held_ || console_.break_pending();
    console_.set_break_pending(false);
  }
  Console& console_;
  bool held_ = false;
};

void WriteIndexed(Machine& machine, std::uint16_t port, std::uint8_t index, std::uint8_t value) {
  machine.Out16(port, static_cast<std::uint16_t>(index | value << 8));
}

}  // namespace

void InstallTickHook(Machine& machine, std::shared_ptr<TickState> state) {
  Dos& dos = machine.dos();
  Runtime& runtime = machine.runtime();
  state->saved_tick_vector = dos.GetVector(kUserTickVector);
  state->previous_exit_proc = runtime.exit_proc;
  runtime.exit_proc = [&machine, state] {
    // Running this procedure may replace the function object that holds
    // it, so keep the state alive on our own stack first.
    const std::shared_ptr<TickState> keep = state;
    RemoveTickHook(machine, *keep);
  };
  dos.SetVector(kUserTickVector, InterruptVector([&machine, state] { VuTickHandler(machine, *state); }));
}

void RemoveTickHook(Machine& machine, TickState& state) {
  machine.runtime().exit_proc = state.previous_exit_proc;
  machine.dos().SetVector(kUserTickVector, state.saved_tick_vector);
}

void VuTickHandler(Machine& machine, TickState& state) {
  machine.DisableInterrupts();
  // Read on every tick, whether the meters are on or not.
  const VoiceStatusTable& table = machine.kit().GetVoiceStatusTable();
  const bool lent_video = state.timing && state.palette;
  if (state.VuEnabled != 0 && lent_video) DrawVuMeters(machine, state, table);
  if (state.FadePending != 0 && lent_video) {
    state.palette->FadeDacEntry(kCaptionEntry, kCaptionGrey, kBlack, kCaptionFadeSteps, kCaptionFadeDelayMs, 1);
    EndTimedFade(state);
  }
  machine.EnableInterrupts();
  machine.CallAsInterrupt(state.saved_tick_vector);
}

void DrawVuMeters(Machine& machine, const TickState& state, const VoiceStatusTable& table) {
  Console& console = machine.console();
  video::Palette& palette = *state.palette;
  video::Timing& timing = *state.timing;
  HeldBreak console_out(console);
  const std::string bar_cell(1, static_cast<char>(kVuCharacter));
  for (std::size_t voice = 0; voice < kMeters.size(); ++voice) {
    const Meter& meter = kMeters[voice];
    console.TextColor(kMeterColour);
    console.TextBackground(0);
    int n = table.level(voice) / kLevelPerCell;
    // The last voice of a tick decides the colour; exactly 18 cells (levels
    // 54-56) leave it as it was.
    if (n > kMeterCells) {
      n = kMeterCells;
      palette.SetDacEntry(kMeterEntry, kMeterLoud.r, kMeterLoud.g, kMeterLoud.b);
    } else if (n < kMeterCells) {
      palette.SetDacEntry(kMeterEntry, kMeterBlue.r, kMeterBlue.g, kMeterBlue.b);
    }
    console.GotoXY(meter.first_column, meter.row);
    console_out.Write(std::string(kMeterCells, ' '));
    if (!meter.grows_left) {
      console.GotoXY(meter.first_column, meter.row);
      console_out.Write(std::string(static_cast<std::size_t>(n), static_cast<char>(kVuCharacter)));
    } else {
      const int end = meter.first_column + kMeterCells;
      for (int i = n; i >= 1; --i) {
        console.GotoXY(end - i, meter.row);
        console_out.Write(bar_cell);
      }
    }
    timing.DelayMs(1);
  }
  console.TextColor(kColourAfterMeters);
}

void EnableVuMeters(TickState& state) { state.VuEnabled = 1; }
void DisableVuMeters(TickState& state) { state.VuEnabled = 0; }
void StartTimedFade(TickState& state) { state.FadePending = 1; }
void EndTimedFade(TickState& state) { state.FadePending = 0; }

void LoadVuGlyph(Machine& machine, const TickState& state) { WriteFontGlyph(machine, state, VuGlyph, kVuCharacter); }

void WriteFontGlyph(Machine& machine, const TickState& state, const std::array<std::uint8_t, 16>& pattern,
                    std::uint8_t code) {
  InterruptsOff off(machine);
  // Plane 2 (the font) writable at A000h: sequential addressing, plane 2
  // read and written alone, A0000h mapped without odd/even.
  WriteIndexed(machine, kSequencerPort, kSeqMemoryMode, 0x07);
  WriteIndexed(machine, kGraphicsPort, kGcReadMap, 0x02);
  WriteIndexed(machine, kGraphicsPort, kGcMode, 0x00);
  WriteIndexed(machine, kGraphicsPort, kGcMisc, 0x04);
  WriteIndexed(machine, kSequencerPort, kSeqMapMask, 0x04);

  const auto [map_a, map_b] = ReadCharMapSelect(machine);
  static_cast<void>(map_a);
  const auto base = static_cast<std::uint16_t>(FontMapOffset(map_b));
  // A character owns 32 bytes of the plane. Taller fonts than the pattern
  // get blank lines above it instead of bytes from before it.
  const int height = std::clamp<int>(state.FontHeight, 0, kGlyphSlotBytes);
  const int pattern_lines = static_cast<int>(pattern.size());
  for (int k = 0; k < height; ++k) {
    const int line = pattern_lines - height + k;
    const std::uint8_t value = line >= 0 ? pattern[static_cast<std::size_t>(line)] : 0;
    machine.memory().Write8(kFontSegment, static_cast<std::uint16_t>(base + code * kGlyphSlotBytes + k), value);
  }

  // Back to text-mode access: planes 0 and 1 with odd/even, B8000h (B0000h
  // on a monochrome adapter).
  WriteIndexed(machine, kSequencerPort, kSeqMapMask, 0x03);
  WriteIndexed(machine, kSequencerPort, kSeqMemoryMode, 0x03);
  WriteIndexed(machine, kGraphicsPort, kGcReadMap, 0x00);
  WriteIndexed(machine, kGraphicsPort, kGcMode, 0x10);
  const bool monochrome = machine.memory().Read8(bda::kSegment, bda::kVideoMode) == kMonochromeMode;
  WriteIndexed(machine, kGraphicsPort, kGcMisc, monochrome ? 0x08 : 0x0E);
}

std::pair<std::uint8_t, std::uint8_t> ReadCharMapSelect(Machine& machine) {
  machine.Out(kSequencerPort, kSeqCharMapSelect);
  const std::uint8_t r = machine.In(kSequencerPort + 1);
  const auto map_a = static_cast<std::uint8_t>(((r >> 2) & 3) + ((r & 0x20) ? 4 : 0));
  const auto map_b = static_cast<std::uint8_t>((r & 3) + ((r & 0x10) ? 4 : 0));
  return {map_a, map_b};
}

void DetectFontHeight(Machine& machine, TickState& state) {
  Memory& memory = machine.memory();
  const std::uint8_t rows_minus_one = memory.Read8(bda::kSegment, bda::kRowsMinusOne);
  if (rows_minus_one == 0) {
    state.FontHeight = 8;
  } else if (rows_minus_one == 42 || rows_minus_one == 49) {
    state.FontHeight = 13;
  } else {
    state.FontHeight = memory.Read8(bda::kSegment, bda::kCharHeight);
  }
}

}  // namespace obelisk::show
