// The plain mode: main menu, entry list and article viewer with no sound
// and no effects, chosen by "/b" in the command line.
#pragma once

#include "reader/issue_index.h"
#include "reader/reader_state.h"
#include "reader/viewer.h"

namespace obelisk {
class Machine;
}

namespace obelisk::reader {

struct PlainModeState {
  ReaderState reader;
  IssueIndex index;
  ViewerState viewer;
};

// Main menu -> section list -> entry list <-> viewer, until Esc or leave on
// the main menu; then the end picture with the cursor at column 1, row 24.
void PlainMode(Machine& machine, PlainModeState& state);

// One item at a time at column 62, row 11 over PlainScreen1; cursor up and
// down slide the labels over rows 8-14. Always opens on intro. Leaves
// LastKey (13 or 27) and MainChoice (the item at rest).
void PlainMainMenu(Machine& machine, ReaderState& state);

}  // namespace obelisk::reader
