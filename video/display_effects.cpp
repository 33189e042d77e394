#include "video/display_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/machine.h"
#include "video/timing.h"

namespace obelisk::video {
namespace {

// The effects run in colour text mode only and use the colour addresses
// directly rather than the BIOS's CRTC base.
constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint16_t kCrtcData = 0x3D5;
constexpr std::uint16_t kInputStatus = 0x3DA;
constexpr std::uint8_t kVerticalRetrace = 0x08;  // input status bit 3

// CRTC registers.
constexpr std::uint8_t kOverflow = 0x07;         // bit 4: line compare bit 8
constexpr std::uint8_t kPresetRowScan = 0x08;    // bits 0-4; bits 5-6 byte panning
constexpr std::uint8_t kMaxScanLine = 0x09;      // bit 6: line compare bit 9
constexpr std::uint8_t kStartAddressHigh = 0x0C;
constexpr std::uint8_t kStartAddressLow = 0x0D;
constexpr std::uint8_t kLineCompare = 0x18;      // bits 0-7
constexpr std::uint8_t kOverflowLineCompare8 = 0x10;
constexpr std::uint8_t kMaxScanLineCompare9 = 0x40;

constexpr int kScanLinesPerRow = 16;
constexpr int kCellsPerRow = 80;
constexpr int kScreenScanLines = 400;

// The page at byte 8000 (cell 4000) holds the picture the wobble uncovers.
constexpr std::uint16_t kWobblePictureCell = 4000;
constexpr int kWobbleFrames = 400;
constexpr std::uint16_t kWobbleFrameMs = 5;
constexpr int kWobbleSwingLines = 100;
// The value of pi the effect has always used; the full pi would move the
// line by one at frames 30, 90, 270 and 330.
constexpr double kPi = 3.1416;

constexpr std::uint16_t kScrollLinesPerFrame = 20;

// The split line of one wobble frame, computed in exactly this order:
// angle x 3.1416 / 180, sine, x 100, truncated toward zero, plus the frame.
// The line sweeps down one scan line a frame while swinging 100 lines
// either way, and stays on the screen.
int WobbleSplitLine(int frame, int angle_deg) {
  const double swing = std::sin(angle_deg * kPi / 180) * kWobbleSwingLines;
  return std::clamp(static_cast<int>(swing) + frame, 0, kScreenScanLines);
}

}  // namespace

DisplayEffects::DisplayEffects(Machine& machine, Timing& timing)
    : machine_(machine), timing_(timing) {}

void DisplayEffects::SetLineCompare(std::uint16_t scan_line) {
  machine_.Out(kCrtcIndex, kLineCompare);
  machine_.Out(kCrtcData, static_cast<std::uint8_t>(scan_line & 0xFF));
  // Bits 8 and 9 live in registers that hold other fields: change only
  // the one bit.
  machine_.Out(kCrtcIndex, kOverflow);
  std::uint8_t overflow = machine_.In(kCrtcData);
  overflow = static_cast<std::uint8_t>((overflow & ~kOverflowLineCompare8) |
                                       (((scan_line >> 8) & 1) << 4));
  machine_.Out(kCrtcData, overflow);
  machine_.Out(kCrtcIndex, kMaxScanLine);
  std::uint8_t max_scan = machine_.In(kCrtcData);
  max_scan = static_cast<std::uint8_t>((max_scan & ~kMaxScanLineCompare9) |
                                       (((scan_line >> 9) & 1) << 6));
  machine_.Out(kCrtcData, max_scan);
}

void DisplayEffects::SetStartAddress(std::uint16_t cell) {
  machine_.Out(kCrtcIndex, kStartAddressLow);
  machine_.Out(kCrtcData, static_cast<std::uint8_t>(cell & 0xFF));
  machine_.Out(kCrtcIndex, kStartAddressHigh);
  machine_.Out(kCrtcData, static_cast<std::uint8_t>(cell >> 8));
}

void DisplayEffects::SplitScreenWobble() {
  // Line compare 0 first: the whole screen still shows cell 0 onward while
  // the start address moves to the incoming picture.
  SetLineCompare(0);
  SetStartAddress(kWobblePictureCell);
  int angle_deg = 0;
  for (int frame = 0; frame < kWobbleFrames; ++frame) {
    SetLineCompare(static_cast<std::uint16_t>(WobbleSplitLine(frame, angle_deg)));
    ++angle_deg;
    if (angle_deg > 359) angle_deg = 0;
    // No retrace synchronisation: the pace is this wait and the sine.
    timing_.DelayMs(kWobbleFrameMs);
  }
  // The line compare stays at 400, below the last scan line.
  SetStartAddress(0);
}

void DisplayEffects::SetViewLine(std::uint16_t scan_line) {
  const auto start = static_cast<std::uint16_t>(scan_line / kScanLinesPerRow * kCellsPerRow);
  // Each as one 16-bit OUT: index in the low byte, value in the high byte.
  // The start address goes in before the retrace and the preset row scan
  // during it, so both change together for the next frame.
  machine_.Out16(kCrtcIndex, static_cast<std::uint16_t>((start & 0xFF00) | kStartAddressHigh));
  machine_.Out16(kCrtcIndex, static_cast<std::uint16_t>(((start & 0x00FF) << 8) | kStartAddressLow));
  machine_.PollPortUntil(kInputStatus, kVerticalRetrace, kVerticalRetrace);
  // Byte panning (bits 5-6) stays 0.
  machine_.Out(kCrtcIndex, kPresetRowScan);
  machine_.Out(kCrtcData, static_cast<std::uint8_t>(scan_line % kScanLinesPerRow));
  machine_.PollPortUntil(kInputStatus, kVerticalRetrace, 0);
}

void DisplayEffects::ScrollViewDown() {
  ViewLine = 0;
  do {
    timing_.WaitRetrace();
    SetViewLine(ViewLine);
    ViewLine = static_cast<std::uint16_t>(ViewLine + kScrollLinesPerFrame);
  } while (ViewLine != kScreenScanLines);
  // The loop stops at 380; the last position is set on its own.
  SetViewLine(kScreenScanLines);
}

void DisplayEffects::ScrollViewUp() {
  ViewLine = kScreenScanLines;
  do {
    timing_.WaitRetrace();
    SetViewLine(ViewLine);
    ViewLine = static_cast<std::uint16_t>(ViewLine - kScrollLinesPerFrame);
  } while (ViewLine != 0);
  SetViewLine(0);
}

}  // namespace obelisk::video
