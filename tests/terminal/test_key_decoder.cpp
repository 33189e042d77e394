// Host key bytes to BIOS keystrokes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/terminal/key_decoder.h"

namespace obelisk::terminal {
namespace {

// A plain key: first field false.
KeyEvent Key(Keystroke k) { return KeyEvent{false, k}; }
// The event Ctrl-C becomes: first field true, with the Ctrl-Break keystroke.
const KeyEvent kBreak{true, keys::kCtrlBreak};

// Expiring at 1000 plus the timeout turns any Esc or partial sequence still pending into keys, so
// each case sees its complete output.
std::vector<KeyEvent> DecodeAll(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed(bytes, 1000, out);
  decoder.Expire(1000 + KeyDecoder::kEscTimeoutMs, out);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> expected;
};

class KeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyTable, DecodesAsTheBiosGivesIt) {
  EXPECT_EQ(DecodeAll(GetParam().bytes), GetParam().expected) << GetParam().name;
}

// Each expected word is scan code high and character low: Ctrl-A is 1E01h and Ctrl-Z 2C1Ah. Esc
// then 'q' is two keys, not an Alt chord. Sequences the decoder does not know, and characters code
// page 437 lacks, vanish and leave only the 'x' that follows.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        Case{"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {Key(keys::kUp), Key(keys::kDown), Key(keys::kRight), Key(keys::kLeft)}},
        Case{"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {Key(keys::kUp), Key(keys::kDown), Key(keys::kRight), Key(keys::kLeft)}},
        Case{"modified arrow", "\x1b[1;5A", {Key(keys::kUp)}},
        Case{"page keys", "\x1b[5~\x1b[6~", {Key(keys::kPgUp), Key(keys::kPgDn)}},
        Case{"home end xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {Key(keys::kHome), Key(keys::kEnd), Key(keys::kHome), Key(keys::kEnd)}},
        Case{"find select", "\x1b[1~\x1b[4~", {Key(keys::kHome), Key(keys::kEnd)}},
        Case{"home end rxvt", "\x1b[7~\x1b[8~", {Key(keys::kHome), Key(keys::kEnd)}},
        Case{"F1 forms", "\x1bOP\x1b[11~\x1b[[A\x1b[1;2P", {Key(keys::kF1), Key(keys::kF1), Key(keys::kF1), Key(keys::kF1)}},
        Case{"tab enter", "\t\r", {Key(keys::kTab), Key(keys::kEnter)}},
        Case{"backspace both", "\x08\x7f", {Key(keys::kBackspace), Key(keys::kBackspace)}},
        Case{"letters keep case", "aZ", {Key(0x1E61), Key(0x2C5A)}},
        Case{"digits punctuation", "1!/ ", {Key(0x0231), Key(0x0221), Key(0x352F), Key(keys::kSpace)}},
        Case{"ctrl-c is ctrl-break", "\x03", {kBreak}},
        Case{"ctrl letter", "\x01\x1a", {Key(0x1E01), Key(0x2C1A)}},
        Case{"esc then letter", "\x1bq", {Key(keys::kEsc), Key(0x1071)}},
        Case{"esc esc", "\x1b\x1b", {Key(keys::kEsc), Key(keys::kEsc)}},
        Case{"unknown sequence dropped", "\x1b[200~x", {Key(0x2D78)}},
        Case{"mouse report dropped", "\x1b[<0;1;2Mx", {Key(0x2D78)}},
        Case{"code page 437 letter", "\xc3\xa9", {Key(0x0082)}},
        Case{"outside code page dropped", "\xe2\x82\xacx", {Key(0x2D78)}},
        Case{"keypad enter", "\x1bOM", {Key(keys::kEnter)}}),
    [](const ::testing::TestParamInfo<Case>& test) {
      // Characters outside letters and digits become '_' so the case name is a valid gtest name.
      std::string name = test.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// The deadline is the Esc's arrival time plus kEscTimeoutMs. Nothing is released a millisecond
// early, and once the Esc is out there is no deadline left.
TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\x1b", 5000, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_EQ(*decoder.Deadline(), 5000 + KeyDecoder::kEscTimeoutMs);
  decoder.Expire(5000 + KeyDecoder::kEscTimeoutMs - 1, out);
  EXPECT_TRUE(out.empty());
  decoder.Expire(5000 + KeyDecoder::kEscTimeoutMs, out);
  EXPECT_EQ(out, std::vector<KeyEvent>{Key(keys::kEsc)});
  EXPECT_FALSE(decoder.Deadline().has_value());
}

// The deadline set by the Esc at 100 stays while the '[' at 130 arrives. The sequence finishes at
// 160, before it runs out, as one PgDn.
TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\x1b", 100, out);
  decoder.Feed("[", 130, out);
  // The wait runs from the Esc, not from the latest byte.
  EXPECT_EQ(*decoder.Deadline(), 100 + KeyDecoder::kEscTimeoutMs);
  decoder.Feed("6~", 160, out);
  EXPECT_EQ(out, std::vector<KeyEvent>{Key(keys::kPgDn)});
  EXPECT_FALSE(decoder.Deadline().has_value());
}

// An unfinished ESC[ at the deadline is released byte by byte: Esc, then '[' as 1A5Bh.
TEST(KeyDecoder, SequenceCutShortBecomesItsKeys) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\x1b[", 0, out);
  decoder.Expire(KeyDecoder::kEscTimeoutMs, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{Key(keys::kEsc), Key(0x1A5B)}));
}

// Completing one sequence and starting another in the same read resets the deadline to that read's
// time.
TEST(KeyDecoder, WaitRestartsForAnEscAfterOtherKeys) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\x1b", 0, out);
  decoder.Feed("[Ax\x1b", 40, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{Key(keys::kUp), Key(0x2D78)}));
  EXPECT_EQ(*decoder.Deadline(), 40 + KeyDecoder::kEscTimeoutMs);
}

// Two of three UTF-8 bytes give nothing; the third completes U+2591.
TEST(KeyDecoder, Utf8SplitAcrossReads) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\xe2\x96", 0, out);
  EXPECT_TRUE(out.empty());
  decoder.Feed("\x91", 1, out);  // U+2591, light shade: code page 437 B0h
  EXPECT_EQ(out, std::vector<KeyEvent>{Key(0x00B0)});
}

}  // namespace
}  // namespace obelisk::terminal
