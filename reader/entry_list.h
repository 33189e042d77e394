// The entry list of a section: a five-row window in columns 30-53 of rows
// 5-9 with the highlighted entry fixed on row 7 and its description centred
// on row 14. Both modes use it, each on its own state.
#pragma once

#include <string>
#include <string_view>

#include "reader/issue_index.h"
#include "reader/reader_state.h"

namespace obelisk {
class Machine;
}

namespace obelisk::reader {

// Waits for Enter or Esc; moves the highlight with cursor up and down.
// Leaves LastKey (13 or 27) and EntryNumber (the highlighted entry).
void PlainEntryList(Machine& machine, ReaderState& state, const IssueIndex& index);

// `text` right-justified in `width` characters, filled on the left with
// `fill`; cut to its first `width` characters when longer.
std::string PadLeft(std::string_view text, std::size_t width, char fill);

}  // namespace obelisk::reader
