// Direct screen writing, the cursor and the keyboard flush.
#include <gtest/gtest.h>

#include "tests/reader/fixture.h"
#include "video/screen.h"

namespace obelisk::reader::testing {
namespace {

using video::LeftChars;
using video::RightChars;

// Each test gets a fresh machine on an empty issue directory, with the console initialised in the
// constructor.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : machine_(TestConfig(dir_.path())) { machine_.console().Init(); }
  IssueDir dir_;
  Machine machine_;
};

TEST_F(ScreenTest, WriteColouredStoresCellsWithoutMovingTheCursor) {
  // The cursor is placed first so the test can show that WriteColoured leaves it at 5,5.
  video::PlaceCursor(machine_, 5, 5);
  video::WriteColoured(machine_, 1, 1, "A", 15, 1);
  EXPECT_EQ(CharacterAt(machine_, 1, 1), 'A');
  // The attribute is foreground | background << 4, so 15 | 1 << 4 = 0x1F.
  EXPECT_EQ(AttributeAt(machine_, 1, 1), 0x1F);

  // No wrapping logic: the rows lie back to back.
  video::WriteColoured(machine_, 79, 1, "wxyz", 4, 8);
  EXPECT_EQ(ScreenText(machine_, 79, 1, 2), "wx");
  // "wxyz" written from column 79 puts w and x at the end of row 1 and y and z at columns 1 and 2
  // of row 2.
  EXPECT_EQ(ScreenText(machine_, 1, 2, 2), "yz");
  EXPECT_EQ(AttributeAt(machine_, 2, 2), 0x84);  // a background of 8 sets bit 7

  const auto before = machine_.vga().text();
  // An empty string must change no byte of text memory.
  video::WriteColoured(machine_, 10, 10, "", 15, 0);
  EXPECT_EQ(machine_.vga().text(), before);
  EXPECT_EQ(Cursor(machine_), (CursorPosition{5, 5}));
}

TEST_F(ScreenTest, WriteColouredRowZeroWrapsAsAByte) {
  // Row 0 - 1 is row byte 255: offset 255 x 160, still inside text memory.
  video::WriteColoured(machine_, 1, 0, "Z", 7, 0);
  // The offset 255 * 160 = 40800 is the character byte of column 1 on row byte 255.
  EXPECT_EQ(machine_.vga().text()[255 * 160], 'Z');
}

TEST_F(ScreenTest, ClearVideoMemoryZeroesEveryPage) {
  // Filling with 0x55 makes every zero afterwards a sign of the clear. The loop checks the whole
  // text array, not just the visible 4000 bytes.
  machine_.vga().text().fill(0x55);
  video::ClearVideoMemory(machine_);
  for (std::uint8_t byte : machine_.vga().text()) ASSERT_EQ(byte, 0);
}

TEST_F(ScreenTest, ShowCentredMessageStartsAt41MinusHalfTheLength) {
  struct Case {
    std::size_t length;
    int column;
  };
  // Each case gives 41 - length / 2 with integer halving: 20 and 21 both start at 31, 1 starts at
  // 41, and 78 starts at 2. For 80 and 100 the start would be 1 and -9, and both cases expect
  // column 1.
  for (const Case c : {Case{20, 31}, Case{21, 31}, Case{1, 41}, Case{78, 2}, Case{80, 1}, Case{100, 1}}) {
    SCOPED_TRACE(c.length);
    machine_.console().ClearScreen();
    const std::string text(c.length, 'm');
    video::ShowCentredMessage(machine_, text, 14);
    EXPECT_EQ(CharacterAt(machine_, c.column, 14), 'm');
    // The screen was cleared, so the cell before the start must still be blank. At column 1 there
    // is no such cell.
    if (c.column > 1) {
      EXPECT_EQ(CharacterAt(machine_, c.column - 1, 14), ' ');
    }
    // The cursor ends at column 1 of the row after the last row written. Length 20 from column 31
    // gives (30 + 20) / 80 = 0, so row 15. Length 100 from column 1 gives 100 / 80 = 1, so row 16.
    const int end_row = 14 + static_cast<int>((c.column - 1 + c.length) / 80) + 1;
    EXPECT_EQ(Cursor(machine_), (CursorPosition{1, end_row}));
  }
}

TEST_F(ScreenTest, ShowCentredMessageOfNothingWritesOnlyTheLineEnd) {
  machine_.console().ClearScreen();
  const auto before = machine_.vga().text();
  // The empty message leaves every cell as it was and only moves the cursor to the start of row
  // 15.
  video::ShowCentredMessage(machine_, "", 14);
  EXPECT_EQ(machine_.vga().text(), before);
  EXPECT_EQ(Cursor(machine_), (CursorPosition{1, 15}));
}

TEST_F(ScreenTest, PlaceCursorClampsAsSignedBytes) {
  struct Case {
    std::uint8_t column, row;
    CursorPosition expected;
  };
  // The bytes are read as signed. 200 and 130 are negative and clamp to 1,1, while 127 and 100,30
  // clamp to 80,28. So the columns range from 1 to 80 and the rows from 1 to 28.
  for (const Case c : {Case{0, 0, {1, 1}}, Case{100, 30, {80, 28}}, Case{80, 25, {80, 25}},
                       Case{200, 130, {1, 1}}, Case{127, 127, {80, 28}}, Case{2, 27, {2, 27}}}) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    video::PlaceCursor(machine_, c.column, c.row);
    EXPECT_EQ(Cursor(machine_), c.expected);
  }
}

TEST_F(ScreenTest, HideAndShowCursor) {
  // Hiding is checked two ways: through the VGA cursor-disable state and through the cursor shape
  // that the video BIOS reports for page 0.
  video::HideCursor(machine_);
  EXPECT_TRUE(machine_.vga().CursorDisabled());
  const auto hidden = machine_.video_bios().GetCursor(0);
  EXPECT_EQ(hidden.start, 0x26);
  EXPECT_EQ(hidden.end, 0x07);
  video::ShowCursor(machine_);
  EXPECT_FALSE(machine_.vga().CursorDisabled());
  const auto shown = machine_.video_bios().GetCursor(0);
  EXPECT_EQ(shown.start, 0x05);
  EXPECT_EQ(shown.end, 0x06);
}

TEST_F(ScreenTest, FlushKeyboardDropsWaitingKeysButNotAHalfReadExtendedKey) {
  // Down is an extended key, so ReadKey first returns 0 and keeps its scan code for the next call.
  machine_.bios().PressKey(keys::kDown);
  machine_.bios().PressKey(keys::kEnter);
  machine_.bios().PressKey(keys::kEsc);
  EXPECT_EQ(machine_.console().ReadKey(), 0);
  // The flush empties the BIOS queue, dropping Enter and Esc. The scan code already half read
  // survives, so the next ReadKey still returns 80 and then no key is left.
  video::FlushKeyboard(machine_);
  EXPECT_TRUE(machine_.keyboard().empty());
  EXPECT_EQ(machine_.console().ReadKey(), 80);
  EXPECT_FALSE(machine_.console().KeyPressed());
}

TEST(SubstringTest, RightAndLeftChars) {
  struct Case {
    std::string_view text;
    std::uint8_t count;
    std::string_view right, left;
  };
  // A count larger than the text gives the whole text. A count of zero, or an empty text, gives an
  // empty result.
  for (const Case c : {Case{"abcde", 2, "de", "ab"}, Case{"abcde", 5, "abcde", "abcde"},
                       Case{"abcde", 0, "", ""}, Case{"", 3, "", ""}, Case{"abcde", 1, "e", "a"},
                       Case{"abc", 9, "abc", "abc"}}) {
    SCOPED_TRACE(std::string(c.text) + "/" + std::to_string(c.count));
    EXPECT_EQ(RightChars(c.text, c.count), c.right);
    EXPECT_EQ(LeftChars(c.text, c.count), c.left);
  }
}

}  // namespace
}  // namespace obelisk::reader::testing
