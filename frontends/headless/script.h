// The headless automation script: one command a line, parsed up front so a
// line that cannot be understood stops the run before it starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace obelisk::headless {

struct ScriptCommand {
  enum class Kind { kKey, kType, kCtrlBreak, kIdle, kWait, kSnap, kExpect };
  Kind kind = Kind::kIdle;
  int line = 0;                 // 1-based, for messages
  std::string source;           // the line as written, for messages
  std::vector<Keystroke> keys;  // key: one, type: one a character
  Ticks duration = 0;           // wait
  std::string name;             // snap: path without extension
  int column = 0, row = 0;      // expect: 1-based
  std::u32string text;          // expect
};

struct ScriptError {
  int line = 0;
  std::string source;
  std::string reason;
};

struct Script {
  std::vector<ScriptCommand> commands;
  std::optional<ScriptError> error;  // the first line that cannot be understood
};

// Commands:
//   key NAME            Enter Esc Tab Backspace Space Up Down Left Right PgUp
//                       PgDn Home End F1, or one printable character
//   type TEXT           the rest of the line, character by character
//   ctrl-break
//   idle
//   wait DURATION       a number (with an optional fraction) and ms or s
//   snap NAME
//   expect COL ROW "TEXT"   inside the quotes, \" is a quote, \\ a backslash
// A line whose first non-blank is # is a comment, and a comment may follow
// the arguments of every command but `type`, whose text runs to the end of
// the line (so `type` can type a #, and `key #` presses it).
Script ParseScript(std::string_view text);

}  // namespace obelisk::headless
