// Replays the malformed (and a few well-formed) files kept for the fuzz
// targets: each name starts with what loading it must give, "ok" or
// "codeN", and no load may leave a block, a file or a kit copy behind.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "sound/loader.h"
#include "tests/sound/fixture.h"

namespace obelisk::sound {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

struct CorpusFile {
  fs::path path;
  std::uint16_t expected_code;  // 0: loads
};

std::vector<CorpusFile> CorpusOf(const char* folder) {
  std::vector<CorpusFile> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(OBELISK_CORPUS_DIR) / folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ok-", 0) == 0) {
      files.push_back({entry.path(), 0});
    } else if (name.rfind("code", 0) == 0 && name.size() > 5 && name[5] == '-') {
      files.push_back({entry.path(), static_cast<std::uint16_t>(name[4] - '0')});
    } else {
      ADD_FAILURE() << "corpus file without its expected result: " << name;
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return files;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Loads one file on a kit that plays from the loader's memory and on one
// that keeps its own copies.
template <typename LoadAndFree>
void Replay(const char* folder, const char* name, LoadAndFree load_and_free) {
  const std::vector<CorpusFile> corpus = CorpusOf(folder);
  ASSERT_GE(corpus.size(), 20u);
  for (CardType card : {CardType::kNone, CardType::kGravisUltrasound}) {
    for (const CorpusFile& file : corpus) {
      SCOPED_TRACE(file.path.filename().string());
      testing::IssueDir dir;
      dir.Write(name, ReadFile(file.path));
      Machine machine(testing::TestConfig(dir.path()));
      testing::StartKit(machine, card);
      const testing::Holdings baseline = testing::HoldingsOf(machine);
      Loader loader(machine);
      const bool loaded = load_and_free(loader, name);
      EXPECT_EQ(loaded, file.expected_code == 0);
      EXPECT_EQ(loader.LoadErrorCode, file.expected_code);
      EXPECT_EQ(testing::HoldingsOf(machine), baseline);
    }
  }
}

TEST(CorpusTest, Modules) {
  Replay("module", "OBK-01.DSM", [](Loader& loader, const char* name) {
    ModuleRecord* module = loader.LoadModule(name, 0);
    loader.FreeModule(module);
    return module != nullptr;
  });
}

TEST(CorpusTest, Samples) {
  Replay("sample", "WOOSH.WAV", [](Loader& loader, const char* name) {
    // The program never frees a sample; the test gives it back as an
    // instrument is given back, to see that nothing else was kept.
    SampleRecord* sample = loader.LoadSample(name, 0);
    loader.FreeInstrument(sample);
    return sample != nullptr;
  });
}

}  // namespace
}  // namespace obelisk::sound
