#include "reader/issue_index.h"

#include "reader/text_file.h"

namespace obelisk::reader {
namespace {

// The two bytes 15h 1Ch (shown as a section sign and a right angle) alone
// on a line: the next four lines are one entry.
constexpr std::string_view kEntryMarker = "\x15\x1C";
constexpr std::string_view kEndOfSection = "EOS";
constexpr std::string_view kEndOfIndex = "EOF";

}  // namespace

void LoadSectionList(Machine& machine, IssueIndex& index, std::string_view tag, std::uint8_t limit) {
  TextFile file(machine, index.name);
  std::string line;
  for (;;) {
    line = file.ReadLine();
    if (line == tag || file.Eof() || line == kEndOfIndex) break;
  }
  // The page-length line is not read here: the next pass meets it as an
  // ordinary line. The test after an entry looks at its author line.
  std::size_t count = 0;
  for (;;) {
    line = file.ReadLine();
    if (line == kEntryMarker) {
      ++count;
      index.EntryTitles[count] = file.ReadLine(kTitleChars);
      line = file.ReadLine();
      index.EntryDescriptions[count] = file.ReadLine(kDescriptionChars);
    }
    // A limit of 0 or one above the tables would let a long section run
    // past their last slot; the tables end the section there.
    if (line == kEndOfSection || file.Eof() || count == limit || count == kEntrySlots ||
        line == kEndOfIndex) {
      break;
    }
  }
  file.Close();
}

void LoadEntryDetails(Machine& machine, IssueIndex& index, std::string_view tag, std::int16_t number) {
  TextFile file(machine, index.name);
  // Unlike the section list, an "EOF" line does not end this search, and
  // "EOS" lines do not end the count: a number past the section's last
  // entry counts on into the next sections.
  for (;;) {
    const std::string line = file.ReadLine();
    if (line == tag || file.Eof()) break;
  }
  int count = 0;
  while (!file.Eof() && count < number) {
    if (file.ReadLine() == kEntryMarker) ++count;
  }
  index.ArticleTitle = file.ReadLine(kTitleChars);
  index.ArticleAuthor = file.ReadLine(kAuthorChars);
  file.SkipLine();
  index.ArticleLines = static_cast<std::uint8_t>(file.ReadNumber());
  file.SkipLine();
  file.Close();
}

}  // namespace obelisk::reader
