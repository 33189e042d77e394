// libFuzzer target: the issue index "Obk-01.Dat" read by both loads. The
// first three bytes choose the section tag, the section list's limit and
// the entry number; the rest is the file. Each load must give what the
// parsing rules, restated here over the file cut into lines, give, end
// only through run-time error 106 (a page length that is no number), and
// leave no file open.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/machine.h"
#include "reader/issue_index.h"
#include "reader/text_file.h"

namespace {

namespace fs = std::filesystem;
using obelisk::reader::IssueIndex;

constexpr std::string_view kTags[] = {"intro", "arti", "news", "EOS", "EOF", ""};
constexpr std::string_view kEntryMarker = "\x15\x1C";
constexpr std::string_view kUntouched = "(untouched)";

[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "fuzz_issue_index: %s\n", promise);
  std::abort();
}

// The file as the rules describe it: the bytes before the first Ctrl-Z,
// cut into lines at each carriage return (a line feed right after one
// belongs to that line's end); what follows the last one is a line when it
// is not empty. Reading past the last line gives empty lines.
class Lines {
 public:
  explicit Lines(std::string_view text) {
    text = text.substr(0, text.find('\x1A'));
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = text.find('\r', pos);
      if (end == std::string_view::npos) {
        lines_.emplace_back(text.substr(pos));
        break;
      }
      lines_.emplace_back(text.substr(pos, end - pos));
      pos = end + 1;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    }
  }
  bool Eof() const { return next_ >= lines_.size(); }
  std::string Read(std::size_t max_chars = obelisk::reader::kLineBufferChars) {
    if (Eof()) return {};
    return lines_[next_++].substr(0, max_chars);
  }
  // The page length: blanks and line ends (every byte up to 20h) are
  // passed over, the token runs to the next such byte, and the rest of its
  // line is skipped. Nothing left is 0; a token that is no number, nothing.
  std::optional<std::int32_t> Number() {
    for (; !Eof(); ++next_) {
      const std::string& line = lines_[next_];
      std::size_t start = 0;
      while (start < line.size() && static_cast<unsigned char>(line[start]) <= ' ') ++start;
      if (start == line.size()) continue;
      std::size_t end = start;
      while (end < line.size() && static_cast<unsigned char>(line[end]) > ' ') ++end;
      ++next_;
      std::int32_t value = 0;
      if (!obelisk::reader::ParseNumberToken(std::string_view(line).substr(start, end - start), value)) {
        return std::nullopt;
      }
      return value;
    }
    return 0;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

void ExpectSectionList(std::string_view text, std::string_view tag, std::uint8_t limit, IssueIndex& index) {
  Lines file(text);
  for (;;) {
    const std::string line = file.Read();
    if (line == tag || file.Eof() || line == "EOF") break;
  }
  std::size_t count = 0;
  for (;;) {
    std::string line = file.Read();
    if (line == kEntryMarker) {
      ++count;
      index.EntryTitles[count] = file.Read(obelisk::reader::kTitleChars);
      line = file.Read();
      index.EntryDescriptions[count] = file.Read(obelisk::reader::kDescriptionChars);
    }
    if (line == "EOS" || file.Eof() || count == limit || count == obelisk::reader::kEntrySlots || line == "EOF") break;
  }
}

// False when the rules end the load with run-time error 106.
bool ExpectEntryDetails(std::string_view text, std::string_view tag, std::int16_t number, IssueIndex& index) {
  Lines file(text);
  for (;;) {
    const std::string line = file.Read();
    if (line == tag || file.Eof()) break;
  }
  int count = 0;
  while (!file.Eof() && count < number) {
    if (file.Read() == kEntryMarker) ++count;
  }
  index.ArticleTitle = file.Read(obelisk::reader::kTitleChars);
  index.ArticleAuthor = file.Read(obelisk::reader::kAuthorChars);
  file.Read();
  const std::optional<std::int32_t> lines = file.Number();
  if (!lines) return false;
  index.ArticleLines = static_cast<std::uint8_t>(*lines);
  return true;
}

IssueIndex Fresh() {
  IssueIndex index;
  index.name = std::string(obelisk::reader::kIssueIndexName);
  for (std::string& title : index.EntryTitles) title = kUntouched;
  for (std::string& description : index.EntryDescriptions) description = kUntouched;
  index.ArticleTitle = index.ArticleAuthor = kUntouched;
  index.ArticleLines = 0xEE;
  return index;
}

bool SameIndex(const IssueIndex& a, const IssueIndex& b) {
  return a.EntryTitles == b.EntryTitles && a.EntryDescriptions == b.EntryDescriptions &&
         a.ArticleTitle == b.ArticleTitle && a.ArticleAuthor == b.ArticleAuthor && a.ArticleLines == b.ArticleLines;
}

struct Board {
  Board() {
    std::string pattern = (fs::temp_directory_path() / "obelisk-fuzz-index-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Broken("no temporary directory");
    dir = pattern;
    obelisk::MachineConfig config;
    config.issue_dir = dir;
    config.boot_time = obelisk::CivilTime{1995, 6, 1, 12, 0, 0};
    machine = std::make_unique<obelisk::Machine>(config);
    machine->runtime().SetReportSink([](std::string_view) {});
  }
  ~Board() {
    machine.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
  std::unique_ptr<obelisk::Machine> machine;
};

// The load's exit code, 0 when it returned.
template <typename Load>
int Run(obelisk::Machine& machine, Load load) {
  try {
    load();
  } catch (const obelisk::ProgramExit& exit) {
    return exit.code == 0 ? -1 : exit.code;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Board board;
  if (size < 3) return 0;
  const std::uint8_t limit = data[0];
  const auto number = static_cast<std::int16_t>(static_cast<std::int8_t>(data[1]));
  const std::string_view tag = kTags[data[2] % std::size(kTags)];
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  {
    std::ofstream out(board.dir / obelisk::reader::kIssueIndexName, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) Broken("cannot write the input file");
  }
  obelisk::Machine& machine = *board.machine;

  IssueIndex got = Fresh();
  IssueIndex want = Fresh();
  if (Run(machine, [&] { obelisk::reader::LoadSectionList(machine, got, tag, limit); }) != 0) {
    Broken("the section list ended the program");
  }
  ExpectSectionList(text, tag, limit, want);
  if (machine.dos().open_files() != 0) Broken("the section list left a file open");
  if (!SameIndex(got, want)) Broken("the section list differs from the rules");
  for (std::size_t slot = 1; slot <= obelisk::reader::kEntrySlots; ++slot) {
    if (got.EntryTitles[slot] != kUntouched && got.EntryTitles[slot].size() > obelisk::reader::kTitleChars) {
      Broken("a title longer than its field");
    }
  }

  got = Fresh();
  want = Fresh();
  const int code = Run(machine, [&] { obelisk::reader::LoadEntryDetails(machine, got, tag, number); });
  const bool expected_ok = ExpectEntryDetails(text, tag, number, want);
  if (machine.dos().open_files() != 0) Broken("the entry details left a file open");
  if (expected_ok ? code != 0 : code != obelisk::reader::kInvalidNumericFormat) {
    Broken("the entry details ended other than the rules say");
  }
  if (expected_ok && !SameIndex(got, want)) Broken("the entry details differ from the rules");
  return 0;
}
