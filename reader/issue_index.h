// The issue index "Obk-01.Dat": titles, authors, one-line descriptions and
// page lengths of the entries, read line by line as the magazine's text
// files are read. Every call opens the file, reads it from its start and
// closes it; nothing is cached. A failure ends the program through the
// run-time error report with the error number as exit code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace obelisk {
class Machine;
}

namespace obelisk::reader {

inline constexpr std::string_view kIssueIndexName = "Obk-01.Dat";
inline constexpr std::size_t kEntrySlots = 20;
inline constexpr std::size_t kTitleChars = 30;
inline constexpr std::size_t kAuthorChars = 30;
inline constexpr std::size_t kDescriptionChars = 78;

// The index file and what the two loads read from it. The tables are
// indexed from 1; slots a load does not reach keep what they held.
struct IssueIndex {
  std::string name;  // the file name the index is bound to
  std::array<std::string, kEntrySlots + 1> EntryTitles{};
  std::array<std::string, kEntrySlots + 1> EntryDescriptions{};
  std::string ArticleTitle;
  std::string ArticleAuthor;
  std::uint8_t ArticleLines = 0;
};

// The first `limit` entries of section `tag` into EntryTitles and
// EntryDescriptions, from slot 1 on.
void LoadSectionList(Machine& machine, IssueIndex& index, std::string_view tag, std::uint8_t limit);

// Title, author and page length of the `number`-th entry marker after the
// header of section `tag`.
void LoadEntryDetails(Machine& machine, IssueIndex& index, std::string_view tag, std::int16_t number);

}  // namespace obelisk::reader
