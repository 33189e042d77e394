/*
 * Helpers for reader tests. They build a config pointing at an issue directory and provide a
 * ScriptHost that runs queued steps each time the program waits for a key. They also read screen
 * rows and the cursor and write a synthetic index file. Steps run front first and are dropped once
 * done; a step returning false makes the wait return, so the machine sleeps and asks again.
 */
#include "tests/reader/fixture.h"

#include <atomic>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace obelisk::reader::testing {

MachineConfig TestConfig(const std::filesystem::path& dir, std::string command_tail) {
  MachineConfig config;
  config.issue_dir = dir;
  config.command_tail = std::move(command_tail);
  config.boot_time = CivilTime{};
  return config;
}

ScriptHost& ScriptHost::Press(Keystroke key) {
  steps_.push_back([key](Machine& m) {
    m.bios().PressKey(key);
    return true;
  });
  return *this;
}

ScriptHost& ScriptHost::Type(std::initializer_list<Keystroke> keys) {
  std::vector<Keystroke> all(keys);
  steps_.push_back([all](Machine& m) {
    for (Keystroke k : all) m.bios().PressKey(k);
    return true;
  });
  return *this;
}

ScriptHost& ScriptHost::Char(char c) {
  const auto key = keys::ForCharacter(c);
  if (!key) throw std::invalid_argument("no keystroke for that character");
  return Press(*key);
}

ScriptHost& ScriptHost::Then(std::function<void(Machine&)> check) {
  steps_.push_back([check = std::move(check)](Machine& m) {
    check(m);
    return true;
  });
  return *this;
}

// The deadline is set on the step's first call and kept in a shared_ptr, so the copied lambda sees
// it on later waits.
ScriptHost& ScriptHost::Pause(unsigned ms) {
  auto until = std::make_shared<std::optional<Ticks>>();
  steps_.push_back([until, ms](Machine& m) {
    if (!*until) *until = m.Now() + TicksFromMs(ms);
    return m.Now() >= **until;
  });
  return *this;
}

// Stops as soon as a key is buffered, so the program consumes it before further steps run. An
// empty script ends the program with kScriptUsedUp.
void ScriptHost::OnKeyWait(Machine& machine) {
  ++key_waits_;
  while (!steps_.empty()) {
    if (!steps_.front()(machine)) return;
    steps_.pop_front();
    if (!machine.keyboard().empty()) return;
  }
  throw ProgramExit{kScriptUsedUp};
}

int RunWith(Machine& machine, ScriptHost& host, const std::function<void(Machine&)>& program) {
  machine.SetHost(&host);
  const int code = machine.Run(program);
  machine.SetHost(nullptr);
  return code;
}

std::string RowCells(Machine& machine, int row) {
  const auto& memory = machine.vga().text();
  const auto begin = memory.begin() + static_cast<std::ptrdiff_t>(CellOffset(1, row));
  // A row is 80 cells of two bytes each: character and attribute.
  return std::string(begin, begin + 160);
}

CursorPosition Cursor(Machine& machine) {
  const auto info = machine.video_bios().GetCursor(0);
  // Converts the zero-based BIOS cursor of page 0 into one-based column and row.
  return {info.column + 1, info.row + 1};
}

std::string IndexFile(const std::function<int(std::string_view, int)>& lines) {
  struct Section {
    std::string_view tag;
    int entries;
  };
  // Lines end in CRLF. Each section has its tag, then per entry a separator line, the title,
  // author and about lines and the line count from lines(tag, n), and closes with EOS; EOF ends
  // the file.
  std::string file = "obelisk issue one: the index\r\n";
  for (const Section& s : {Section{"intro", 4}, Section{"arti", 4}, Section{"packs", 14}}) {
    file += std::string(s.tag) + "\r\n";
    for (int n = 1; n <= s.entries; ++n) {
      const std::string number = std::to_string(n);
      file += "\x15\x1C\r\n";
      file += std::string(s.tag) + " title " + number + "\r\n";
      file += std::string(s.tag) + " author " + number + "\r\n";
      file += std::string(s.tag) + " about " + number + "\r\n";
      file += std::to_string(lines(s.tag, n)) + "\r\n";
    }
    file += "EOS\r\n";
  }
  file += "EOF\r\n";
  return file;
}

}  // namespace obelisk::reader::testing
