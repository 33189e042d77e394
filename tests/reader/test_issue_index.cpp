// The index file: its line format, the two loads and their error reports.
#include <gtest/gtest.h>

#include "reader/issue_index.h"
#include "reader/text_file.h"
#include "tests/reader/fixture.h"

namespace obelisk::reader::testing {
namespace {

// The line that opens each entry in the index file.
constexpr std::string_view kMarker = "\x15\x1C";

// Lines joined with CR LF.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string file;
  // Every line, including the last, gets CR LF, so the result always ends in a line end.
  for (std::string_view line : lines) {
    file += line;
    file += "\r\n";
  }
  return file;
}

// One entry in file order: marker, title, author, description, page length.
std::string Entry(std::string_view title, std::string_view author, std::string_view about,
                  std::string_view length) {
  return Lines({kMarker, title, author, about, length});
}

class IndexTest : public ::testing::Test {
 protected:
  // dir_ is declared before machine_, so the directory exists when TestConfig takes its path.
  IndexTest() : machine_(TestConfig(dir_.path())) { index_.name = std::string(kIssueIndexName); }

  // Runs one load on the small PC; the exit code (0 when it returned).
  int RunLoad(const std::string& file, const std::function<void(Machine&)>& load) {
    // The file is rewritten before each run, so one fixture can load different contents in turn.
    // index_ keeps its texts across runs, and several tests rely on that.
    dir_.Write(std::string(kIssueIndexName), file);
    // Run-time error reports collect in report_, so a failing load shows its text in the assertion
    // message.
    machine_.runtime().SetReportSink([this](std::string_view text) { report_ += text; });
    return machine_.Run(load);
  }
  void SectionList(const std::string& file, std::string_view tag, std::uint8_t limit) {
    ASSERT_EQ(RunLoad(file, [&](Machine& m) { LoadSectionList(m, index_, tag, limit); }), 0) << report_;
  }
  void EntryDetails(const std::string& file, std::string_view tag, std::int16_t number) {
    ASSERT_EQ(RunLoad(file, [&](Machine& m) { LoadEntryDetails(m, index_, tag, number); }), 0) << report_;
  }

  IssueDir dir_;
  Machine machine_;
  IssueIndex index_;
  std::string report_;
};

// With this IndexFile, packs entry n has page length 20+n and the other sections have n, so packs
// 12 gives 32. After both loads no file may still be open.
TEST_F(IndexTest, ReadsASectionAndAnEntry) {
  const std::string file = IndexFile([](std::string_view tag, int n) { return tag == "packs" ? 20 + n : n; });
  SectionList(file, "arti", 4);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(index_.EntryTitles[n], "arti title " + std::to_string(n));
    EXPECT_EQ(index_.EntryDescriptions[n], "arti about " + std::to_string(n));
  }
  // Slot 5 lies past the four "arti" entries and is never written.
  EXPECT_EQ(index_.EntryTitles[5], "");
  EntryDetails(file, "packs", 12);
  EXPECT_EQ(index_.ArticleTitle, "packs title 12");
  EXPECT_EQ(index_.ArticleAuthor, "packs author 12");
  EXPECT_EQ(index_.ArticleLines, 32);
  EXPECT_EQ(machine_.dos().open_files(), 0u);
}

TEST_F(IndexTest, LineEndsAndTheEndOfTheFile) {
  struct Case {
    const char* what;
    std::string file;
    std::string title, description;
  };
  // Each case is a short "intro" section. CR alone ends a line, LF alone or before CR is text, and
  // Ctrl-Z (0x1A) ends the file wherever it stands. A file ending inside an entry leaves its later
  // fields empty.
  const Case cases[] = {
      {"CR alone ends a line", "intro\r\x15\x1C\rT\rA\rD\r5\rEOS\r", "T", "D"},
      {"LF alone is text", "intro\r\n\x15\x1C\r\nT\nU\r\nA\r\nD\r\n5\r\n", "T\nU", "D"},
      {"LF before CR is text", "intro\r\n\x15\x1C\r\n\nT\r\nA\r\nD\r\n", "\nT", "D"},
      {"Ctrl-Z ends the file", "intro\r\n\x15\x1C\r\nT\r\nA\r\nD\x1Amore\r\n", "T", "D"},
      {"no line end at the end", "intro\r\n\x15\x1C\r\nT\r\nA\r\nD", "T", "D"},
      {"file ends inside an entry", "intro\r\n\x15\x1C\r\nT", "T", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pre-filling with "old" shows which slots the load overwrites. In the last case the
    // description becomes empty even though its line never comes.
    index_.EntryTitles[1] = index_.EntryDescriptions[1] = "old";
    SectionList(c.file, "intro", 4);
    EXPECT_EQ(index_.EntryTitles[1], c.title);
    EXPECT_EQ(index_.EntryDescriptions[1], c.description);
  }
}

// The header comparison is exact, so "Intro" and "intro " are skipped. Titles and authors are cut
// to 30 characters, and the 90-character description to 90 - 12 = 78.
TEST_F(IndexTest, FieldsAreCutAndComparisonsAreExact) {
  const std::string long_line(300, 'x');
  const std::string file = Lines({"Intro", "intro ", long_line}) + "intro\r\n" +
                           Entry(std::string(40, 't'), std::string(40, 'a'), std::string(90, 'd'), "7") +
                           Entry("second", "a", "d", "1") + "EOS\r\n";
  SectionList(file, "intro", 4);
  EXPECT_EQ(index_.EntryTitles[1], std::string(30, 't'));
  EXPECT_EQ(index_.EntryDescriptions[1], std::string(90 - 12, 'd'));
  EXPECT_EQ(index_.EntryTitles[2], "second");
  EntryDetails(file, "intro", 1);
  EXPECT_EQ(index_.ArticleTitle, std::string(30, 't'));
  EXPECT_EQ(index_.ArticleAuthor, std::string(30, 'a'));
  EXPECT_EQ(index_.ArticleLines, 7);
  // A line longer than the buffer is compared by its first 255 characters.
  const std::string cut(255, 'y');
  // A 257-character header line matches a tag of 255 'y', because only its first 255 characters
  // reach the line buffer.
  SectionList(Lines({cut + "zz"}) + Entry("long-header", "a", "d", "1"), cut, 4);
  EXPECT_EQ(index_.EntryTitles[1], "long-header");
}

TEST_F(IndexTest, SectionListEdgeCases) {
  // Header missing, last line "EOF": nothing is loaded.
  index_.EntryTitles[1] = "kept";
  // Without an "intro" header the search stops at "EOF", and slot 1 keeps "kept".
  SectionList(Lines({"arti"}) + Entry("t", "a", "d", "1") + Lines({"EOS", "EOF"}), "intro", 4);
  EXPECT_EQ(index_.EntryTitles[1], "kept");

  // Fewer entries keep the old texts in later slots; text between entries
  // is passed over.
  index_.EntryTitles = {};
  index_.EntryTitles[3] = "old three";
  // Lines before the first marker and between entries are skipped. Slot 3 keeps "old three"
  // because only two entries are read before "EOS".
  SectionList(Lines({"noise", "intro", "", "chatter"}) + Entry("one", "a", "d", "1") + Lines({"more chatter"}) +
                  Entry("two", "a", "d", "2") + Lines({"EOS"}),
              "intro", 4);
  EXPECT_EQ(index_.EntryTitles[1], "one");
  EXPECT_EQ(index_.EntryTitles[2], "two");
  EXPECT_EQ(index_.EntryTitles[3], "old three");

  // More entries than the limit: the ones after it are never read.
  std::string many = Lines({"arti"});
  for (int n = 1; n <= 6; ++n) many += Entry("e" + std::to_string(n), "a", "d", "1");
  index_.EntryTitles[5] = "untouched";
  // The limit of 4 stops reading after the fourth entry, so slot 5 keeps its text.
  SectionList(many, "arti", 4);
  EXPECT_EQ(index_.EntryTitles[4], "e4");
  EXPECT_EQ(index_.EntryTitles[5], "untouched");

  // An author line "EOS" ends the section right after that entry.
  index_.EntryTitles[2] = "untouched";
  // The author line is also compared with "EOS", so the section ends after the first entry.
  SectionList(Lines({"arti"}) + Entry("first", "EOS", "d", "1") + Entry("second", "a", "d", "1"), "arti", 4);
  EXPECT_EQ(index_.EntryTitles[1], "first");
  EXPECT_EQ(index_.EntryTitles[2], "untouched");
}

// A limit of 0 and a limit of 200 both still load entry 20 of 30. The number of entries read is
// kept within the tables by more than the limit alone.
TEST_F(IndexTest, SectionListNeverRunsPastItsTables) {
  std::string huge = Lines({"packs"});
  for (int n = 1; n <= 30; ++n) huge += Entry("e" + std::to_string(n), "a", "d", "1");
  SectionList(huge, "packs", 0);
  EXPECT_EQ(index_.EntryTitles[20], "e20");
  SectionList(huge, "packs", 200);
  EXPECT_EQ(index_.EntryTitles[20], "e20");
}

// The detail load counts markers from the section header onward without stopping at "EOS". Intro
// has 4 entries, so number 6 lands on the second marker of "arti". Packs 15 runs past the file's
// last marker and leaves an empty title and author and 0 lines.
TEST_F(IndexTest, EntryDetailsCountsMarkersOnPastTheSection) {
  const std::string file = IndexFile([](std::string_view, int n) { return n; });
  EntryDetails(file, "intro", 6);  // the second entry of "arti"
  EXPECT_EQ(index_.ArticleTitle, "arti title 2");
  EXPECT_EQ(index_.ArticleLines, 2);
  EntryDetails(file, "packs", 15);  // beyond the last marker of the file
  EXPECT_EQ(index_.ArticleTitle, "");
  EXPECT_EQ(index_.ArticleAuthor, "");
  EXPECT_EQ(index_.ArticleLines, 0);
  // An "EOF" line does not end the header search here.
  EntryDetails(Lines({"EOF", "arti"}) + Entry("found", "a", "d", "9"), "arti", 1);
  EXPECT_EQ(index_.ArticleTitle, "found");
}

// The first word of the line is read as a number and cut to a byte. So "300" gives 44 (300 - 256),
// "-1" and "$FFFFFFFF" give 255, "$A4" gives 164 and "-2147483648" gives 0. "67 pages long" gives
// 67, and a Ctrl-Z line ends the file before any token, giving 0.
TEST_F(IndexTest, PageLengthToken) {
  struct Case {
    const char* line;
    std::uint8_t lines;
  };
  for (const Case c : {Case{"   164", 164}, Case{"67 pages long", 67}, Case{"300", 44}, Case{"\t+25\t", 25},
                       Case{"$A4", 164}, Case{"-1", 255}, Case{"0017", 17}, Case{"-2147483648", 0},
                       Case{"$FFFFFFFF", 255}, Case{"\x1A", 0}}) {
    SCOPED_TRACE(c.line);
    EntryDetails(Lines({"packs"}) + Lines({kMarker, "t", "a", "d", c.line}), "packs", 1);
    EXPECT_EQ(index_.ArticleLines, c.lines);
  }
  // An empty page-length line: the token is looked for on the next lines.
  EntryDetails(Lines({"packs", kMarker, "t", "a", "d", "", "  ", "42"}), "packs", 1);
  EXPECT_EQ(index_.ArticleLines, 42);
  // Missing at the end of the file.
  EntryDetails(Lines({"packs", kMarker, "t", "a", "d"}), "packs", 1);
  EXPECT_EQ(index_.ArticleLines, 0);
}

// A token is a signed 32-bit decimal, or hexadecimal after '$', with an optional sign in front of
// either. The whole token must be used and the value must fit in 32 bits. For example, "-$10"
// gives -16, while "$100000000" and "2147483648" are out of range.
TEST(NumberTokenTest, ValidAndInvalidTokens) {
  struct Case {
    std::string_view token;
    bool valid;
    std::int32_t value;
  };
  for (const Case c : {Case{"0", true, 0}, Case{"2147483647", true, 2147483647},
                       Case{"-2147483648", true, INT32_MIN}, Case{"2147483648", false, 0},
                       Case{"-2147483649", false, 0}, Case{"$7fffffff", true, 2147483647},
                       Case{"$100000000", false, 0}, Case{"-$10", true, -16}, Case{"+", false, 0},
                       Case{"$", false, 0}, Case{"12x", false, 0}, Case{"x12", false, 0},
                       Case{"1.5", false, 0}, Case{"--1", false, 0}, Case{"$G", false, 0},
                       Case{"\x15\x1C", false, 0}}) {
    SCOPED_TRACE(std::string(c.token));
    std::int32_t value = 0;
    EXPECT_EQ(ParseNumberToken(c.token, value), c.valid);
    if (c.valid) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// Each error must end the run with its code: 2 for a missing file and 106 for a page length that
// is not a number. The report must begin "Runtime error <code> ", the screen must be untouched and
// no file may stay open.
TEST_F(IndexTest, ErrorsEndTheProgramThroughTheReport) {
  struct Case {
    const char* what;
    bool file_there;
    std::string page_length;
    int code;
  };
  for (const Case& c : {Case{"missing file", false, "1", 2}, Case{"letters", true, "many", 106},
                        Case{"too large", true, "99999999999", 106}}) {
    SCOPED_TRACE(c.what);
    IssueDir dir;
    if (c.file_there) dir.Write(std::string(kIssueIndexName), Lines({"arti", kMarker, "t", "a", "d", c.page_length}));
    Machine machine(TestConfig(dir.path()));
    std::string report;
    machine.runtime().SetReportSink([&](std::string_view text) { report += text; });
    // Filling text memory with 0x41 makes any screen write on the error path visible.
    machine.vga().text().fill(0x41);
    const int code = machine.Run([&](Machine& m) {
      LoadEntryDetails(m, index_, "arti", 1);
      // Reached only if the load returns, which none of these cases may do.
      ADD_FAILURE() << "the load came back";
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(report.rfind("Runtime error " + std::to_string(c.code) + " ", 0), 0u) << report;
    for (std::uint8_t byte : machine.vga().text()) ASSERT_EQ(byte, 0x41);
    EXPECT_EQ(machine.dos().open_files(), 0u);
  }
}

TEST_F(IndexTest, AnyBytesEndInALoadOrARunTimeError) {
  // Index files made of the pieces the reader reacts to, in any order: a
  // load ends normally or with error 106, never beyond its tables.
  const std::string_view pieces[] = {"intro", "arti", "packs", "EOS", "EOF", "\x15\x1C", "\r", "\n", "\r\n",
                                     "\x1A", " ", "17", "-3", "$ff", "x", std::string_view("\0", 1), "\xFA"};
  // A linear congruential generator with a fixed seed, so every run builds the same 150 files;
  // only the bits above 15 are used.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 150; ++round) {
    std::string file;
    const std::uint32_t count = next() % 200;
    for (std::uint32_t i = 0; i < count; ++i) file += pieces[next() % std::size(pieces)];
    // Limits 0-29 and numbers 0-39 reach below, at and past the section sizes.
    const auto limit = static_cast<std::uint8_t>(next() % 30);
    const auto number = static_cast<std::int16_t>(next() % 40);
    const int code = RunLoad(file, [&](Machine& m) {
      LoadSectionList(m, index_, "packs", limit);
      LoadEntryDetails(m, index_, "intro", number);
    });
    ASSERT_TRUE(code == 0 || code == 106) << code;
    ASSERT_EQ(machine_.dos().open_files(), 0u);
    // Whatever the bytes, no title may exceed the title cut length.
    for (const std::string& title : index_.EntryTitles) ASSERT_LE(title.size(), kTitleChars);
  }
}

}  // namespace
}  // namespace obelisk::reader::testing
