// The automation script's parser: what each line means, and which lines
// stop the run before it starts.
#include <gtest/gtest.h>

#include "frontends/headless/script.h"

namespace obelisk::headless {
namespace {

using Kind = ScriptCommand::Kind;

// Each case is one line parsed on its own. The defaults below let the key, type, idle and
// ctrl-break cases leave out duration and name; only wait and snap set them.
TEST(ParseScript, UnderstoodLines) {
  struct Case {
    const char* line;
    Kind kind;
    std::vector<Keystroke> keys;
    Ticks duration = 0;
    std::string name = {};
  };
  // The cases show three things. A # right after key is the key itself, while after type's
  // argument it is typed. Only the first blank after type separates, so a second blank is typed. A
  // trailing carriage return is dropped.
  const Case cases[] = {
      {"key Enter", Kind::kKey, {keys::kEnter}},
      {"  key Esc   # leave", Kind::kKey, {keys::kEsc}},
      {"key PgDn", Kind::kKey, {keys::kPgDn}},
      {"key F1", Kind::kKey, {keys::kF1}},
      {"key Q", Kind::kKey, {0x1051}},
      {"key ]", Kind::kKey, {0x1B5D}},
      {"key #", Kind::kKey, {0x0423}},  // the argument, not a comment
      {"type a #b", Kind::kType, {0x1E61, 0x3920, 0x0423, 0x3062}},
      {"type  x", Kind::kType, {0x3920, 0x2D78}},  // one blank separates, the next is typed
      {"ctrl-break", Kind::kCtrlBreak, {}},
      {"idle", Kind::kIdle, {}},
      {"idle\r", Kind::kIdle, {}},
      {"wait 250ms", Kind::kWait, {}, TicksFromMs(250)},
      {"wait 2s # two", Kind::kWait, {}, TicksFromMs(2000)},
      {"wait 1.5s", Kind::kWait, {}, TicksFromMs(1500)},
      {"wait 0.25ms", Kind::kWait, {}, TicksFromUs(250)},
      {"snap out/menu", Kind::kSnap, {}, 0, "out/menu"},
  };
  for (const Case& c : cases) {
    const Script script = ParseScript(c.line);
    // The reason is streamed only when the assertion fails, which is the only time error is set.
    ASSERT_FALSE(script.error) << c.line << ": " << script.error->reason;
    ASSERT_EQ(script.commands.size(), 1u) << c.line;
    const ScriptCommand& cmd = script.commands[0];
    EXPECT_EQ(cmd.kind, c.kind) << c.line;
    EXPECT_EQ(cmd.keys, c.keys) << c.line;
    EXPECT_EQ(cmd.duration, c.duration) << c.line;
    EXPECT_EQ(cmd.name, c.name) << c.line;
    // Lines count from 1.
    EXPECT_EQ(cmd.line, 1);
  }
}

TEST(ParseScript, ExpectTextWithQuotesEscapesAndBoxCharacters) {
  // The C++ escapes are doubled: the script itself holds \"hi\" and \\, which the parser turns
  // into a quote and one backslash. The # inside the quotes stays text; the one after the closing
  // quote starts a comment.
  const Script script = ParseScript(
      "expect 3 25 \"say \\\"hi\\\" \\\\ # not a comment\"  # but this is\n"
      "expect 1 1 \"╔═ menu\"\n"
      "expect 71 2 \"1234567890\"\n");
  ASSERT_FALSE(script.error) << script.error->reason;
  ASSERT_EQ(script.commands.size(), 3u);
  EXPECT_EQ(script.commands[0].column, 3);
  EXPECT_EQ(script.commands[0].row, 25);
  EXPECT_EQ(script.commands[0].text, U"say \"hi\" \\ # not a comment");
  EXPECT_EQ(script.commands[1].text, U"╔═ menu");
  // Ten characters from column 71 end exactly at column 80; the case with three characters from
  // column 79 runs past it and is refused.
  EXPECT_EQ(script.commands[2].text.size(), 10u);
}

TEST(ParseScript, LineNumbersCountCommentsAndBlanks) {
  // Comments and blank lines make no command but still advance the count, so a command's line
  // matches the file.
  const Script script = ParseScript("# a script\n\nidle\n   # indented comment\nkey a\n");
  ASSERT_FALSE(script.error);
  ASSERT_EQ(script.commands.size(), 2u);
  EXPECT_EQ(script.commands[0].line, 3);
  EXPECT_EQ(script.commands[1].line, 5);
}

TEST(ParseScript, LinesThatCannotBeUnderstood) {
  struct Case {
    const char* script;
    int line;
  };
  // Columns run 1 to 80 and rows 1 to 25. A wait needs ms or s, no sign, digits after any point,
  // and a value of bounded precision and size.
  const Case cases[] = {
      {"jump", 1},
      {"idle\nKEY Enter", 2},  // commands are lower case
      {"key", 1},
      {"key Return", 1},
      {"key ab", 1},
      {"key Enter Esc", 1},
      {"key é", 1},
      {"type", 1},
      {"type ", 1},
      {"type café", 1},
      {"idle now", 1},
      {"ctrl-break x", 1},
      {"wait", 1},
      {"wait 5", 1},
      {"wait 5m", 1},
      {"wait -1s", 1},
      {"wait 1.s", 1},
      {"wait 1.2345ms", 1},
      {"wait 9999999999s", 1},
      {"snap", 1},
      {"snap a b", 1},
      {"expect 1 1 hello", 1},
      {"expect 1 1 \"hello", 1},
      {"expect 0 1 \"x\"", 1},
      {"expect 81 1 \"x\"", 1},
      {"expect 1 26 \"x\"", 1},
      {"expect 1 \"x\"", 1},
      {"expect 79 1 \"abc\"", 1},  // runs past column 80
      {"expect 1 1 \"€\"", 1},     // not in code page 437
      {"expect 1 1 \"x\" y", 1},
      {"\n\n\nidle\nsnap ok\nwait 1x", 6},
  };
  for (const Case& c : cases) {
    const Script script = ParseScript(c.script);
    ASSERT_TRUE(script.error) << c.script;
    EXPECT_EQ(script.error->line, c.line) << c.script;
    EXPECT_FALSE(script.error->reason.empty());
    // One bad line discards everything, even the good lines before it, as the last case's idle and
    // snap show.
    EXPECT_TRUE(script.commands.empty()) << c.script;
  }
}

}  // namespace
}  // namespace obelisk::headless
