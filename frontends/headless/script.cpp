// Parsing of the automation script.
#include "frontends/headless/script.h"

#include <algorithm>
#include <cctype>

#include "platform/render.h"

namespace obelisk::headless {
namespace {

// The text screen's size, which bounds the columns and rows that `expect` accepts.
constexpr int kColumns = 80;
constexpr int kRows = 25;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// The next blank-separated word; `rest` keeps what follows it.
std::string_view NextWord(std::string_view& rest) {
  // Gives an empty word when only blanks remain, which each command reports as a missing argument.
  rest = TrimLeft(rest);
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// After a command's arguments only blanks or a comment may follow.
bool OnlyComment(std::string_view rest) {
  rest = TrimLeft(rest);
  // `rest` starts right after the last word, so a '#' must follow a blank to begin a comment:
  // `snap a#b` takes "a#b" as the name.
  return rest.empty() || rest.front() == '#';
}

std::optional<int> ParseInt(std::string_view word) {
  // At most four digits, so the value stays below 10000 and cannot overflow; signs are refused.
  if (word.empty() || word.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : word) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "250ms", "2s", "1.5s": microseconds exactly, then timer ticks.
std::optional<Ticks> ParseDuration(std::string_view word) {
  std::uint64_t unit_us;
  int fraction_digits_max;
  // "ms" is tested before "s", since "ms" also ends in 's'; both size checks require at least one
  // character before the unit.
  if (word.size() > 2 && word.substr(word.size() - 2) == "ms") {
    unit_us = 1000;
    fraction_digits_max = 3;
    word.remove_suffix(2);
  } else if (word.size() > 1 && word.back() == 's') {
    unit_us = 1'000'000;
    fraction_digits_max = 6;
    word.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  const std::size_t dot = word.find('.');
  const std::string_view whole = word.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : word.substr(dot + 1);
  // At most nine whole digits: 999,999,999 s times 1,000,000 is still far within 64 bits.
  if (whole.empty() || whole.size() > 9) return std::nullopt;
  // The fraction may have at most as many digits as the unit has microseconds to spare (3 for ms,
  // 6 for s), so each digit adds a whole number of microseconds.
  if (dot != std::string_view::npos && (fraction.empty() || fraction.size() > static_cast<std::size_t>(fraction_digits_max)))
    return std::nullopt;
  std::uint64_t us = 0;
  for (char c : whole) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    us = us * 10 + static_cast<std::uint64_t>(c - '0');
  }
  us *= unit_us;
  // "1.5s": whole gives 1 × 1,000,000; the digit 5 adds 5 × 100,000, for 1,500,000 us. "250ms"
  // gives 250 × 1000 = 250,000 us. A second dot lands in the fraction and fails the digit test.
  std::uint64_t scale = unit_us;
  for (char c : fraction) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    scale /= 10;
    us += static_cast<std::uint64_t>(c - '0') * scale;
  }
  return TicksFromUs(us);
}

// One UTF-8 sequence from the front of `s`; nothing for a malformed one.
std::optional<char32_t> DecodeUtf8(std::string_view& s) {
  // The caller passes a non-empty view. The lead byte's high bits give the length, and each
  // continuation byte (10xxxxxx) adds six bits: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
  const auto lead = static_cast<unsigned char>(s[0]);
  int length;
  char32_t cp;
  if (lead < 0x80) {
    length = 1;
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  // A truncated sequence is refused, and `s` is left as it was.
  if (s.size() < static_cast<std::size_t>(length)) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3Fu);
  }
  s.remove_prefix(static_cast<std::size_t>(length));
  return cp;
}

bool OnScreen(char32_t cp) {
  // Only characters that some code page 437 code maps to are accepted, so text that `expect`
  // checks can appear in a cell.
  return std::find(std::begin(kCp437ToUnicode), std::end(kCp437ToUnicode), cp) != std::end(kCp437ToUnicode);
}

// `"TEXT"` at the front of `rest`, with \" and \\ as escapes; `rest` keeps
// what follows the closing quote.
std::optional<std::u32string> ParseQuoted(std::string_view& rest, std::string& reason) {
  rest = TrimLeft(rest);
  if (rest.empty() || rest.front() != '"') {
    reason = "the text must be in double quotes";
    return std::nullopt;
  }
  rest.remove_prefix(1);
  std::u32string text;
  while (!rest.empty()) {
    if (rest.front() == '"') {
      rest.remove_prefix(1);
      return text;
    }
    // Only a quote or a backslash can be escaped; a backslash before anything else is kept as
    // written.
    if (rest.front() == '\\' && rest.size() > 1 && (rest[1] == '"' || rest[1] == '\\')) {
      text.push_back(static_cast<unsigned char>(rest[1]));
      rest.remove_prefix(2);
      continue;
    }
    const std::optional<char32_t> cp = DecodeUtf8(rest);
    if (!cp) {
      reason = "the text is not valid UTF-8";
      return std::nullopt;
    }
    if (!OnScreen(*cp)) {
      reason = "the text has a character code page 437 cannot show";
      return std::nullopt;
    }
    text.push_back(*cp);
  }
  // The line ended inside the quotes.
  reason = "the closing quote is missing";
  return std::nullopt;
}

// Fills `cmd` from the words after the command name; an empty string on
// success, else why the line cannot be understood.
std::string ParseArguments(std::string_view verb, std::string_view rest, ScriptCommand& cmd) {
  using Kind = ScriptCommand::Kind;
  if (verb == "key") {
    cmd.kind = Kind::kKey;
    const std::string_view name = NextWord(rest);
    if (name.empty()) return "key needs a key name";
    const std::optional<Keystroke> k = keys::ForName(name);
    if (!k) return "unknown key name \"" + std::string(name) + "\"";
    cmd.keys.push_back(*k);
  } else if (verb == "type") {
    cmd.kind = Kind::kType;
    // Exactly one blank separates the command from the text, so the text
    // may begin with blanks of its own.
    if (rest.empty() || !IsBlank(rest.front()) || rest.size() < 2) return "type needs a text";
    for (char c : rest.substr(1)) {
      const std::optional<Keystroke> k = keys::ForCharacter(c);
      if (!k) return "type can only type printable ASCII characters";
      cmd.keys.push_back(*k);
    }
    return {};
  } else if (verb == "ctrl-break") {
    cmd.kind = Kind::kCtrlBreak;
  } else if (verb == "idle") {
    cmd.kind = Kind::kIdle;
  } else if (verb == "wait") {
    cmd.kind = Kind::kWait;
    const std::string_view word = NextWord(rest);
    const std::optional<Ticks> d = ParseDuration(word);
    if (!d) return "wait needs a duration such as 250ms or 2s";
    cmd.duration = *d;
  } else if (verb == "snap") {
    cmd.kind = Kind::kSnap;
    const std::string_view name = NextWord(rest);
    if (name.empty()) return "snap needs a name";
    cmd.name = std::string(name);
  } else if (verb == "expect") {
    cmd.kind = Kind::kExpect;
    const std::optional<int> column = ParseInt(NextWord(rest));
    const std::optional<int> row = ParseInt(NextWord(rest));
    // Each ParseInt accepts at most four digits, so the range tests run on small values.
    if (!column || !row || *column < 1 || *column > kColumns || *row < 1 || *row > kRows)
      return "expect needs a column 1-80 and a row 1-25";
    cmd.column = *column;
    cmd.row = *row;
    std::string reason;
    std::optional<std::u32string> text = ParseQuoted(rest, reason);
    if (!text) return reason;
    // The text must end by column 80: at column 80, one character gives 79 + 1 = 80, which fits.
    if (cmd.column - 1 + static_cast<int>(text->size()) > kColumns) return "the text runs past column 80";
    cmd.text = std::move(*text);
  } else {
    return "unknown command \"" + std::string(verb) + "\"";
  }
  if (!OnlyComment(rest)) return "unexpected \"" + std::string(TrimLeft(rest)) + "\"";
  return {};
}

}  // namespace

Script ParseScript(std::string_view text) {
  Script script;
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // For a last line with no newline, find gives npos, which min clamps to the end of the text.
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view line = TrimRight(text.substr(pos, end - pos));
    // A final newline moves pos to the end, so no empty line follows it.
    pos = end + 1;
    ++number;

    std::string_view rest = TrimLeft(line);
    // Blank and comment lines still count, so the numbers match the file.
    if (rest.empty() || rest.front() == '#') continue;
    ScriptCommand cmd;
    cmd.line = number;
    // Kept without leading blanks, for the runner's messages.
    cmd.source = std::string(rest);
    const std::string_view verb = NextWord(rest);
    const std::string reason = ParseArguments(verb, rest, cmd);
    if (!reason.empty()) {
      // The error keeps the line's leading blanks, and the commands are dropped, so a script with
      // an error runs nothing.
      script.error = ScriptError{number, std::string(line), reason};
      script.commands.clear();
      return script;
    }
    script.commands.push_back(std::move(cmd));
  }
  return script;
}

}  // namespace obelisk::headless
