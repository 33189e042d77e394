// Display-controller effects: two transitions of the show mode that move
// the picture without redrawing it, by reprogramming the CRTC of the 80x25
// colour text mode (16 scan lines a row, 400 in all).
#pragma once

#include <cstdint>

namespace obelisk {
class Machine;
}

namespace obelisk::video {

class Timing;

class DisplayEffects {
 public:
  // The wobble paces its frames with `timing`'s DelayMs, the scrolls with
  // its retrace wait.
  DisplayEffects(Machine& machine, Timing& timing);

  // The current view line during a scroll (the last one set afterwards).
  std::uint16_t ViewLine = 0;

  // Internal to the effects, open for their tests. The scan line from which
  // the display shows memory from cell 0 (10 bits: 18h, 07h bit 4, 09h
  // bit 6).
  void SetLineCompare(std::uint16_t scan_line);
  // The cell the display starts at above the line compare.
  void SetStartAddress(std::uint16_t cell);

  // The screen on show (cell 0 onward) drops out of view, its top edge
  // bouncing on a sine, and uncovers the picture the caller stored at byte
  // 8000. 400 frames of DelayMs(5); ends with start address 0 and the line
  // compare at 400.
  void SplitScreenWobble();

  // Shows text memory from scan line `scan_line` (0-400) on: the start
  // address takes the whole rows, the preset row scan the rest.
  void SetViewLine(std::uint16_t scan_line);
  // View from scan line 0 to 400, 20 lines a frame: the first screen slides
  // up and the 25 rows after it (byte 4000) come into view.
  void ScrollViewDown();
  // View from scan line 400 back to 0.
  void ScrollViewUp();

 private:
  Machine& machine_;
  Timing& timing_;
};

}  // namespace obelisk::video
