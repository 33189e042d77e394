// Shared by the reader tests: a small PC with an issue directory of its own,
// a host that plays a script of keys and checks at the program's key waits,
// and readers of the text screen.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen.h"

namespace obelisk::reader::testing {

// A fresh temporary directory, removed again with the object.
class IssueDir : public ::obelisk::testing::ScratchDir {
 public:
  IssueDir() : ScratchDir("reader") {}
};

MachineConfig TestConfig(const std::filesystem::path& dir, std::string command_tail = "");

// Steps run at the program's key waits, in order, until one of them has
// put a key into the buffer. A step that returns false is asked again at
// the next wait (a pause). When the script is used up while the program
// waits for a key, the program is ended with exit code 124.
class ScriptHost : public Host {
 public:
  static constexpr int kScriptUsedUp = 124;
  using Step = std::function<bool(Machine&)>;

  ScriptHost& Press(Keystroke key);
  // Keystrokes typed ahead: all in the buffer at once.
  ScriptHost& Type(std::initializer_list<Keystroke> keys);
  ScriptHost& Char(char c);  // the keystroke of a printable character
  ScriptHost& Then(std::function<void(Machine&)> check);
  ScriptHost& Pause(unsigned ms);

  void OnKeyWait(Machine& machine) override;
  void OnRetrace(Machine& machine) override {
    if (on_retrace) on_retrace(machine);
  }
  std::function<void(Machine&)> on_retrace;
  int key_waits() const { return key_waits_; }

 private:
  std::deque<Step> steps_;
  int key_waits_ = 0;
};

// Runs `program` on `machine` with `host` presenting it; the exit code.
int RunWith(Machine& machine, ScriptHost& host, const std::function<void(Machine&)>& program);

// The visible screen (B800:0000, 80 x 25), 1-based positions.
using ::obelisk::testing::AttributeAt;
using ::obelisk::testing::CellOffset;
using ::obelisk::testing::CharacterAt;
using ::obelisk::testing::RowText;
using ::obelisk::testing::ScreenText;
// The 160 bytes of a screen row.
std::string RowCells(Machine& machine, int row);
struct CursorPosition {
  int column, row;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};
CursorPosition Cursor(Machine& machine);

// An index file in the issue's shape: sections "intro", "arti" and "packs"
// with 4, 4 and 14 entries, CR LF line ends. Entry n of a section has the
// title "<tag> title n", the author "<tag> author n", the description
// "<tag> about n" and the page length `lines(tag, n)`.
std::string IndexFile(const std::function<int(std::string_view, int)>& lines);

}  // namespace obelisk::reader::testing
