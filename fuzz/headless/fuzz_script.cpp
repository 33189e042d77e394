// libFuzzer target: the headless automation script parser on any text.
// Besides not failing, what it gives must follow its rules: a bad script
// names its first bad line (the text up to that line fails the same way,
// and the lines before it parse); a good one keeps one command per command
// line, in order, each the same when its line is parsed alone, with
// arguments inside their ranges.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontends/headless/script.h"

namespace {

using obelisk::headless::ParseScript;
using obelisk::headless::Script;
using obelisk::headless::ScriptCommand;

[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "fuzz_script: %s\n", promise);
  std::abort();
}

// The text up to the end of line `number` (1-based), its line end included.
std::string_view FirstLines(std::string_view text, int number) {
  std::size_t end = 0;
  for (int line = 0; line < number; ++line) {
    const std::size_t at = text.find('\n', end);
    if (at == std::string_view::npos) return text;
    end = at + 1;
  }
  return text.substr(0, end);
}

int LineCount(std::string_view text) {
  int count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    const std::size_t at = text.find('\n', pos);
    if (at == std::string_view::npos) return count + 1;
    pos = at + 1;
  }
  return count;
}

bool Same(const ScriptCommand& a, const ScriptCommand& b) {
  return a.kind == b.kind && a.keys == b.keys && a.duration == b.duration && a.name == b.name &&
         a.column == b.column && a.row == b.row && a.text == b.text;
}

void CheckCommand(const ScriptCommand& cmd) {
  using Kind = ScriptCommand::Kind;
  switch (cmd.kind) {
    case Kind::kKey:
      if (cmd.keys.size() != 1) Broken("key gives other than one keystroke");
      break;
    case Kind::kType:
      if (cmd.keys.empty()) Broken("type gives no keystroke");
      break;
    case Kind::kSnap:
      if (cmd.name.empty()) Broken("snap without a name");
      break;
    case Kind::kExpect:
      if (cmd.column < 1 || cmd.column > 80 || cmd.row < 1 || cmd.row > 25) Broken("expect outside the screen");
      if (cmd.column - 1 + static_cast<int>(cmd.text.size()) > 80) Broken("expect runs past column 80");
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Script script = ParseScript(text);
  const int lines = LineCount(text);
  if (script.error) {
    const int bad = script.error->line;
    if (bad < 1 || bad > lines || script.error->reason.empty()) Broken("an error without its line or reason");
    if (!script.commands.empty()) Broken("commands kept beside an error");
    const Script up_to = ParseScript(FirstLines(text, bad));
    if (!up_to.error || up_to.error->line != bad || up_to.error->reason != script.error->reason) {
      Broken("the text up to the bad line fails differently");
    }
    if (ParseScript(FirstLines(text, bad - 1)).error) Broken("a line before the first bad one is bad");
    return 0;
  }
  int previous = 0;
  for (const ScriptCommand& cmd : script.commands) {
    if (cmd.line <= previous || cmd.line > lines) Broken("commands out of line order");
    previous = cmd.line;
    CheckCommand(cmd);
    const Script alone = ParseScript(cmd.source);
    if (alone.error || alone.commands.size() != 1 || !Same(alone.commands[0], cmd)) {
      Broken("a command parses differently on its own");
    }
  }
  return 0;
}
