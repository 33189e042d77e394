// The embedded pictures and pages against the catalogue, and the issue's
// index file against the pages.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "reader/art/catalogue.h"
#include "reader/art/embedded.h"
#include "reader/issue_index.h"
#include "tests/reader/fixture.h"

namespace obelisk::reader::testing {
namespace {

// Reads `width` bytes starting at `at` as a little-endian unsigned number, with byte i shifted
// left by 8*i. For example, the bytes 0x28 0x00 with width 2 give 40. `at + width` must lie inside
// the span and width must be at most 4, because nothing here checks either.
std::uint32_t Le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// True for an empty span too, since all_of over no bytes holds; used on SAUCE fields that must be
// left unfilled.
bool AllZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// One expected article page. It holds the embedded name, the section tag and 1-based entry number
// the catalogue is looked up by, and the height in text rows. `tall` marks a page stored as a
// 6-byte-header image instead of raw cells followed by a SAUCE record.
struct Page {
  std::string_view name, tag;
  int entry, lines;
  bool tall;
};
// Listed in the order EmbeddedArticles returns them, because the test pairs both by position; the
// tag counts 4, 4 and 14 match the index file's sections.
constexpr Page kPages[] = {
    {"intro-1", "intro", 1, 43, true},   {"intro-2", "intro", 2, 43, true},   {"intro-3", "intro", 3, 25, false},
    {"intro-4", "intro", 4, 19, false},  {"arti-1", "arti", 1, 67, false},    {"arti-2", "arti", 2, 63, false},
    {"arti-3", "arti", 3, 36, false},    {"arti-4", "arti", 4, 74, false},    {"packs-1", "packs", 1, 30, false},
    {"packs-2", "packs", 2, 35, false},  {"packs-3", "packs", 3, 24, false},  {"packs-4", "packs", 4, 22, false},
    {"packs-5", "packs", 5, 58, false},  {"packs-6", "packs", 6, 58, false},  {"packs-7", "packs", 7, 73, false},
    {"packs-8", "packs", 8, 42, false},  {"packs-9", "packs", 9, 121, false}, {"packs-10", "packs", 10, 59, false},
    {"packs-11", "packs", 11, 67, false}, {"packs-12", "packs", 12, 129, false}, {"packs-13", "packs", 13, 60, false},
    {"packs-14", "packs", 14, 164, false},
};

// Each of the thirteen pictures is 80 x 25 and is checked in ScreenName order. GameScreen is
// stored as bare cells, 80*25*2 = 4000 bytes. The others carry a 6-byte header before the same
// 4000 bytes, and ScreenImage must read that header back as 80 x 25.
TEST(ArtTest, PicturesHaveTheirSizesAndHeaders) {
  constexpr std::string_view kNames[] = {"PlainScreen1", "PlainScreen2", "PlainScreen3", "ShowScreen1",
                                         "ShowScreen2",  "ShowScreen3",  "ShowScreen4",  "ShowScreen5",
                                         "ShowScreen6",  "ShowScreen7",  "SetupScreen",  "ViewerFrame",
                                         "GameScreen"};
  const auto pictures = EmbeddedPictures();
  // ASSERT rather than EXPECT, so the loop never reads kNames past its end.
  ASSERT_EQ(pictures.size(), std::size(kNames));
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const EmbeddedArt& art = pictures[i];
    SCOPED_TRACE(art.name);
    EXPECT_EQ(art.name, kNames[i]);
    EXPECT_EQ(art.width, 80);
    EXPECT_EQ(art.height, 25);
    if (art.name == std::string_view("GameScreen")) {
      EXPECT_EQ(art.file.size(), 4000u);
      EXPECT_EQ(art.cells_offset, 0u);
    } else {
      // 4006 = 6 header bytes + 4000 cell bytes; ASSERT so that ScreenImage is only built from a
      // file of this size.
      ASSERT_EQ(art.file.size(), 4006u);
      const ScreenImage image(art.file);
      EXPECT_EQ(image.width(), 80);
      EXPECT_EQ(image.height(), 25);
      EXPECT_EQ(image.size(), 4000);
    }
    // The cast assumes ScreenName values follow the order of EmbeddedPictures. The pointer
    // comparison requires ScreenCells to return a view into the embedded file itself.
    const auto cells = ScreenCells(static_cast<ScreenName>(i));
    EXPECT_EQ(cells.data(), art.file.data() + art.cells_offset);
    EXPECT_EQ(cells.size(), 4000u);
  }
}

// For each page, the catalogue lookup must point at the embedded file's own cell bytes. Tall pages
// are header images. The rest are lines*160 bytes of cells followed by a 128-byte SAUCE record
// whose fields are checked at their fixed offsets.
TEST(ArtTest, PagesHaveTheirSizesAndSauceRecords) {
  const auto articles = EmbeddedArticles();
  ASSERT_EQ(articles.size(), std::size(kPages));
  int naming_author = 0, naming_group = 0;
  for (std::size_t i = 0; i < articles.size(); ++i) {
    const Page& page = kPages[i];
    const EmbeddedArt& art = articles[i];
    SCOPED_TRACE(art.name);
    EXPECT_EQ(art.name, page.name);
    EXPECT_EQ(art.height, page.lines);
    const auto lookup = ArticleCatalogue(page.tag, page.entry);
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->lines, page.lines);
    EXPECT_EQ(lookup->cells.data(), art.file.data() + art.cells_offset);
    // A text row is 80 cells of character and attribute bytes, 160 bytes in all, so a 67-line page
    // has 10720 bytes.
    EXPECT_EQ(lookup->cells.size(), static_cast<std::size_t>(page.lines) * 160);
    if (page.tall) {
      // 6880 = 43 rows * 160 bytes, after the 6-byte header.
      ASSERT_EQ(art.file.size(), 6u + 6880u);
      const ScreenImage image(art.file);
      EXPECT_EQ(image.width(), 80);
      EXPECT_EQ(image.height(), 43);
      EXPECT_EQ(image.size(), 6880);
      continue;
    }
    // Take arti-1 with 67 lines: cells = 10720, the file must be 10848 bytes, and the record
    // starts at offset 10720.
    const std::size_t cells = static_cast<std::size_t>(page.lines) * 160;
    ASSERT_EQ(art.file.size(), cells + 128);
    const auto sauce = art.file.subspan(cells);
    // The record opens with "SAUCE" and "00". The Title field (offsets 7 to 41) must be empty,
    // while Author (42 to 61) and Group (62 to 81) are only counted.
    EXPECT_EQ(std::string(sauce.begin(), sauce.begin() + 7), "SAUCE00");
    EXPECT_TRUE(AllZero(sauce.subspan(7, 35))) << "Title";
    if (!AllZero(sauce.subspan(42, 20))) ++naming_author;
    if (!AllZero(sauce.subspan(62, 20))) ++naming_group;
    // The date is eight ASCII digits at offset 82. Digits 4-5 are read as month and 6-7 as day,
    // and only their ranges are checked, not whether the day exists in that month.
    const std::string date(sauce.begin() + 82, sauce.begin() + 90);
    EXPECT_TRUE(std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) << date;
    const int month = std::stoi(date.substr(4, 2)), day = std::stoi(date.substr(6, 2));
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << date;
    // FileSize counts the cell bytes alone, without the record. TInfo1 and TInfo2 must hold the
    // width 40 and the page's line count.
    EXPECT_EQ(Le(sauce, 90, 4), cells) << "FileSize";
    EXPECT_EQ(sauce[94], 5) << "DataType";
    EXPECT_EQ(sauce[95], 1) << "FileType";
    EXPECT_EQ(Le(sauce, 96, 2), 40u) << "TInfo1";
    EXPECT_EQ(Le(sauce, 98, 2), static_cast<std::uint32_t>(page.lines)) << "TInfo2";
    EXPECT_EQ(Le(sauce, 100, 2), 0u) << "TInfo3";
    EXPECT_EQ(Le(sauce, 102, 2), 0u) << "TInfo4";
    EXPECT_EQ(sauce[104], 0) << "Comments";
    EXPECT_EQ(sauce[105], 0) << "TFlags";
    EXPECT_TRUE(AllZero(sauce.subspan(106, 22))) << "TInfoS";
  }
  // Across all non-tall pages, exactly one names an author and exactly one names a group.
  EXPECT_EQ(naming_author, 1);
  EXPECT_EQ(naming_group, 1);
}

// These picture regions get text written over them later, so their character bytes must be space
// or zero. Columns and rows are 1-based and inclusive.
TEST(ArtTest, BlankAreasTheCodeWritesOver) {
  struct Area {
    ScreenName picture;
    const char* name;
    int first_column, last_column, first_row, last_row;
  };
  const Area areas[] = {
      {ScreenName::PlainScreen1, "PlainScreen1", 62, 74, 8, 14},
      {ScreenName::PlainScreen2, "PlainScreen2", 30, 53, 5, 9},
      {ScreenName::PlainScreen2, "PlainScreen2", 4, 75, 14, 14},
      {ScreenName::ShowScreen5, "ShowScreen5", 30, 53, 5, 9},
      {ScreenName::ShowScreen5, "ShowScreen5", 4, 75, 14, 14},
      {ScreenName::ViewerFrame, "ViewerFrame", 64, 80, 1, 2},
      {ScreenName::ViewerFrame, "ViewerFrame", 1, 14, 7, 7},
      {ScreenName::ViewerFrame, "ViewerFrame", 1, 80, 8, 24},
  };
  for (const Area& a : areas) {
    const auto cells = ScreenCells(a.picture);
    for (int row = a.first_row; row <= a.last_row; ++row) {
      for (int column = a.first_column; column <= a.last_column; ++column) {
        // The character byte of 1-based (column, row) sits at ((row-1)*80 + column-1)*2; for
        // example, ViewerFrame column 64, row 1 is offset 126. Attribute bytes at odd offsets are
        // not checked.
        const std::uint8_t c = cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)];
        EXPECT_TRUE(c == ' ' || c == 0) << a.name << " " << column << "," << row << ": " << int{c};
      }
    }
  }
}

TEST(ArtTest, EveryPictureAndPageIsDrawn) {
  // A picture the build could not find is embedded as zero bytes.
  auto drawn = [](const EmbeddedArt& art) {
    // Covers the whole image, height*160 bytes, for example 25*160 = 4000. Only character bytes at
    // even offsets count, and one byte that is neither space nor zero is enough.
    const auto cells = art.file.subspan(art.cells_offset, static_cast<std::size_t>(art.height) * 160);
    for (std::size_t i = 0; i < cells.size(); i += 2) {
      if (cells[i] != ' ' && cells[i] != 0) return true;
    }
    return false;
  };
  for (const EmbeddedArt& art : EmbeddedPictures()) EXPECT_TRUE(drawn(art)) << art.name;
  for (const EmbeddedArt& art : EmbeddedArticles()) EXPECT_TRUE(drawn(art)) << art.name;
}

// Tags match exactly, including case and trailing spaces, and entry numbers must lie between 1 and
// the section size. Any miss gives an empty result, which this test records as 0 lines.
TEST(CatalogueTest, LooksUpExactTagsAndKnownEntries) {
  struct Case {
    std::string_view tag;
    int entry;
    int lines;  // 0: no page
  };
  for (const Case c : {Case{"intro", 1, 43}, Case{"intro", 4, 19}, Case{"arti", 4, 74}, Case{"packs", 14, 164},
                       Case{"packs", 9, 121}, Case{"intro", 5, 0}, Case{"arti", 0, 0}, Case{"packs", 15, 0},
                       Case{"packs", -1, 0}, Case{"Intro", 1, 0}, Case{"arti ", 1, 0}, Case{"", 1, 0},
                       Case{"pack", 1, 0}}) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.entry));
    const auto page = ArticleCatalogue(c.tag, c.entry);
    EXPECT_EQ(page ? page->lines : 0, c.lines);
  }
}

// The issue's own index file, as shipped in issue/.
class IssueIndexFileTest : public ::testing::Test {
 protected:
  // Reads the whole file as raw bytes; binary mode keeps the CR LF pairs for the line-end checks.
  void SetUp() override {
    std::ifstream in(kPath, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << kPath;
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static constexpr const char* kPath = OBELISK_SOURCE_DIR "/issue/Obk-01.Dat";
  std::string bytes_;
};

// Checks the file in the form the reader needs: every CR paired with an LF, a final CR LF and a
// last line "EOF". Then, for each section, it finds the header line and counts marker lines up to
// "EOS". The four lines after each marker are checked against the field limits and the catalogue.
TEST_F(IssueIndexFileTest, HasTheShapeTheReaderExpects) {
  // CR LF line ends throughout.
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (bytes_[i] == '\r') {
      ASSERT_TRUE(i + 1 < bytes_.size() && bytes_[i + 1] == '\n') << "CR alone at " << i;
    }
    if (bytes_[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes_[i - 1] == '\r') << "LF alone at " << i;
    }
  }
  ASSERT_GE(bytes_.size(), 2u);
  EXPECT_EQ(bytes_.substr(bytes_.size() - 2), "\r\n");
  std::vector<std::string> lines;
  // Splits on CR LF, and each stored line leaves out its terminator.
  for (std::size_t at = 0; at < bytes_.size();) {
    const std::size_t end = bytes_.find("\r\n", at);
    lines.push_back(bytes_.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "EOF");

  struct Section {
    std::string tag;
    int entries;
  };
  std::size_t at = 0;
  // `at` carries over between sections, so the headers must appear in the order intro, arti,
  // packs.
  for (const Section& s : {Section{"intro", 4}, Section{"arti", 4}, Section{"packs", 14}}) {
    SCOPED_TRACE(s.tag);
    while (at < lines.size() && lines[at] != s.tag) ++at;
    ASSERT_LT(at, lines.size()) << "no header";
    int entry = 0;
    for (++at; at < lines.size() && lines[at] != "EOS"; ++at) {
      // Lines other than the marker are passed over. After a marker come the title, author,
      // description and page length, in that order.
      if (lines[at] != "\x15\x1C") continue;
      ++entry;
      ASSERT_LT(at + 4, lines.size());
      SCOPED_TRACE(entry);
      EXPECT_FALSE(lines[at + 1].empty());
      EXPECT_LE(lines[at + 1].size(), kTitleChars);
      EXPECT_LE(lines[at + 2].size(), kAuthorChars);
      EXPECT_LE(lines[at + 3].size(), kDescriptionChars);
      const auto page = ArticleCatalogue(s.tag, entry);
      ASSERT_TRUE(page);
      // The page-length line must be the catalogue's line count as a plain decimal, for example
      // "164" for packs 14.
      EXPECT_EQ(lines[at + 4], std::to_string(page->lines));
      // Skips the four field lines; the loop's ++at then moves past the last of them.
      at += 4;
    }
    EXPECT_EQ(entry, s.entries);
  }
}

// Runs the real loads on the small PC against the shipped file. For every entry, the title from
// the section list must equal the one from the detail load, and the page length must match the
// catalogue.
TEST_F(IssueIndexFileTest, ReadsBackThroughTheLoads) {
  Machine machine(TestConfig(OBELISK_SOURCE_DIR "/issue"));
  IssueIndex index;
  index.name = std::string(kIssueIndexName);
  const int code = machine.Run([&](Machine& m) {
    for (auto [tag, limit] : {std::pair{"intro", 4}, std::pair{"arti", 4}, std::pair{"packs", 14}}) {
      SCOPED_TRACE(tag);
      // Cleared so that a title left over from an earlier section cannot match by accident.
      index.EntryTitles = {};
      LoadSectionList(m, index, tag, static_cast<std::uint8_t>(limit));
      for (int n = 1; n <= limit; ++n) {
        LoadEntryDetails(m, index, tag, static_cast<std::int16_t>(n));
        // EntryTitles is indexed by the 1-based entry number.
        EXPECT_EQ(index.ArticleTitle, index.EntryTitles[static_cast<std::size_t>(n)]);
        EXPECT_EQ(index.ArticleLines, ArticleCatalogue(tag, n)->lines);
      }
    }
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace obelisk::reader::testing
