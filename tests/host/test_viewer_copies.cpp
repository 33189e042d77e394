// --export-art's viewer copies: what a text-mode art viewer reads in them,
// and what Debian's ansilove draws from them next to our own PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <span>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/headless/export_art.h"
#include "tests/render/png_read.h"
#include "tests/support/scratch_dir.h"

namespace obelisk::headless {
namespace {

constexpr std::size_t kSauceSize = 128;

std::vector<reader::EmbeddedArt> AllArt() {
  std::vector<reader::EmbeddedArt> all;
  for (const auto& list : {reader::EmbeddedPictures(), reader::EmbeddedArticles()}) all.insert(all.end(), list.begin(), list.end());
  return all;
}

std::string Field(const std::vector<std::uint8_t>& record, std::size_t offset, std::size_t size) {
  std::string text(record.begin() + static_cast<std::ptrdiff_t>(offset),
                   record.begin() + static_cast<std::ptrdiff_t>(offset + size));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(ViewerCopy, HoldsTheCellsAndABinaryTextRecordFor80Columns) {
  for (const reader::EmbeddedArt& art : AllArt()) {
    SCOPED_TRACE(art.name);
    const std::vector<std::uint8_t> copy = ViewerCopy(art);
    const std::size_t cells = static_cast<std::size_t>(art.width) * art.height * 2;
    ASSERT_EQ(copy.size(), cells + 1 + kSauceSize);
    // The cells exactly as stored, from the first: no header, no old record.
    EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(cells),
                           art.file.begin() + static_cast<std::ptrdiff_t>(art.cells_offset)));
    EXPECT_EQ(copy[cells], 0x1A);
    const std::vector<std::uint8_t> sauce(copy.end() - kSauceSize, copy.end());
    EXPECT_EQ(Field(sauce, 0, 7), "SAUCE00");
    EXPECT_EQ(Field(sauce, 7, 35), "obelisk 01 " + std::string(art.name));
    EXPECT_EQ(Field(sauce, 42, 20), "moth");
    EXPECT_EQ(Field(sauce, 62, 20), "obelisk");
    EXPECT_EQ(Field(sauce, 82, 8).size(), 8u);
    EXPECT_EQ(sauce[90] | sauce[91] << 8 | sauce[92] << 16 | sauce[93] << 24, static_cast<int>(cells));
    EXPECT_EQ(sauce[94], 5);   // BinaryText
    EXPECT_EQ(sauce[95], 40);  // 80 columns
    EXPECT_EQ(sauce[105], 0x04) << "9-dot font, no bright backgrounds";
  }
}

TEST(ViewerCopy, FlagsBrightBackgroundsWhereABlinkBitIsSet) {
  std::vector<std::uint8_t> cells(80 * 2 * 2, 0);
  const reader::EmbeddedArt plain{"plain", cells, 80, 2, 0};
  EXPECT_EQ(ViewerCopy(plain)[cells.size() + 1 + 105], 0x04);
  cells[80 * 2 + 7] = 0xC7;  // one bright background in the second row
  const reader::EmbeddedArt bright{"bright", cells, 80, 2, 0};
  EXPECT_EQ(ViewerCopy(bright)[cells.size() + 1 + 105], 0x05);
}

// ansilove takes the width and the font's dot width from its options, not
// from the record, so they are given as the record says them: 80 columns,
// 9 dots.
int RunAnsilove(const std::filesystem::path& in, const std::filesystem::path& out) {
  std::ostringstream command;
  command << "ansilove -q -c 80 -b 9 '" << in.string() << "' -o '" << out.string() << "' >/dev/null 2>&1";
  return std::system(command.str().c_str());
}

TEST(ViewerCopy, AnsiloveDrawsItAsTheProgramShowsIt) {
  ASSERT_EQ(std::system("command -v ansilove >/dev/null 2>&1"), 0) << "ansilove is not installed (scripts/setup installs it)";
  testing::ScratchDir dir("viewer");
  std::ostringstream err;
  ASSERT_EQ(ExportArt(dir.path().string(), err), 0) << err.str();

  for (const reader::EmbeddedArt& art : AllArt()) {
    SCOPED_TRACE(art.name);
    const std::string name = art.name;
    ASSERT_EQ(RunAnsilove(dir.path() / (name + ".viewer.bin"), dir.path() / (name + ".ansilove.png")), 0);
    Image ours, theirs;
    ASSERT_TRUE(testing::ReadPng((dir.path() / (name + ".png")).string(), ours));
    ASSERT_TRUE(testing::ReadPng((dir.path() / (name + ".ansilove.png")).string(), theirs));
    ASSERT_EQ(theirs.width, ours.width);
    ASSERT_EQ(theirs.height, ours.height);

    // Cell by cell: the same colours in every cell (nothing shifted, the
    // same palette and backgrounds), and the same pixels where both fonts
    // draw alike: blanks, the full and the side half blocks, and the
    // horizontal line whose ninth dot repeats the eighth. Other glyphs
    // differ in shape: our font is made from GNU Unifont, ansilove draws
    // IBM's own VGA font.
    const std::span<const std::uint8_t> cells = art.file.subspan(art.cells_offset);
    const std::set<std::uint8_t> same_shape = {0x00, 0x20, 0xC4, 0xDB, 0xDD, 0xDE};
    int mismatches = 0;
    for (int row = 0; row < art.height; ++row) {
      for (int column = 0; column < 80; ++column) {
        const std::uint8_t ch = cells[static_cast<std::size_t>(row * 80 + column) * 2];
        std::set<std::tuple<int, int, int>> ours_colours, their_colours;
        bool same_pixels = true;
        for (int y = row * 16; y < row * 16 + 16; ++y) {
          for (int x = column * 9; x < column * 9 + 9; ++x) {
            const testing::Pixel a = testing::PixelAt(ours, x, y), b = testing::PixelAt(theirs, x, y);
            ours_colours.insert({a.r, a.g, a.b});
            their_colours.insert({b.r, b.g, b.b});
            same_pixels = same_pixels && a == b;
          }
        }
        if (ours_colours != their_colours || (same_shape.count(ch) && !same_pixels)) {
          if (++mismatches <= 5) ADD_FAILURE() << "cell " << column + 1 << "," << row + 1 << " (character " << int(ch) << ")";
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace obelisk::headless
