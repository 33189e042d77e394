// The module loader: what it builds from a file, what each damaged file
// fails with, and that a failure leaves nothing behind.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "sound/loader.h"
#include "tests/sound/fixture.h"

namespace obelisk::sound {
namespace {

using testing::Bytes;
using testing::Chunk;
using testing::ChunkSized;
using testing::InstrumentData;
using testing::IssueDir;
using testing::Module;
using testing::PatternData;
using testing::Riff;
using testing::RiffSized;
using testing::SongData;

// Every load in this file writes and reads this one name in the fixture's directory, so each Load
// replaces the file the previous one used.
constexpr char kName[] = "OBK-01.DSM";

// Each test compares the machine's holdings with `baseline`, which is taken after the kit has
// started. Anything the loader leaves allocated on the heap or on the card then shows up as a
// difference.
class ModuleLoaderTest : public ::testing::Test {
 protected:
  // `dir` is declared before `machine`, and members are initialised in declaration order, so
  // dir.path() already names the directory when the machine's config is built.
  explicit ModuleLoaderTest(CardType card = CardType::kNone) : machine(testing::TestConfig(dir.path())) {
    testing::StartKit(machine, card);
    baseline = testing::HoldingsOf(machine);
  }

  // `offset` is the file position at which LoadModule expects the RIFF header.
  ModuleRecord* Load(const Bytes& file, std::int32_t offset = 0) {
    dir.Write(kName, file);
    return loader.LoadModule(kName, offset);
  }

  IssueDir dir;
  Machine machine;
  Loader loader{machine};
  testing::Holdings baseline{};
};

// Runs each parameterised test once with no card and once with the UltraSound.
class ModuleLoaderOnCardTest : public ModuleLoaderTest, public ::testing::WithParamInterface<CardType> {
 protected:
  ModuleLoaderOnCardTest() : ModuleLoaderTest(GetParam()) {}
};

// The third argument names each instance after where sample data ends up: kNone gives InPlace and
// the other card gives CardMemory.
INSTANTIATE_TEST_SUITE_P(Storage, ModuleLoaderOnCardTest,
                         ::testing::Values(CardType::kNone, CardType::kGravisUltrasound),
                         [](const auto& card) { return card.param == CardType::kNone ? "InPlace" : "CardMemory"; });

// Concatenates `times` copies of `chunk`; zero gives an empty string.
Bytes Repeat(const Bytes& chunk, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out += chunk;
  return out;
}

// One damaged file. `what` labels the failure trace, and `code` is the LoadErrorCode the load must
// leave behind.
struct DamagedCase {
  const char* what;
  Bytes file;
  std::uint16_t code;
};

// Most cases cut or alter one well-formed module, `good`, which holds a song, three 100-byte
// instruments and one pattern.
std::vector<DamagedCase> DamagedModules() {
  const Bytes song = Chunk("SONG", SongData(4, {0}));
  const Bytes inst = Chunk("INST", InstrumentData(100));
  const Bytes patt = Chunk("PATT", PatternData());
  const Bytes good = Riff("DSMF", song + inst + inst + inst + patt);
  // One byte more than the 192 the song chunk may hold.
  Bytes big_song_data = SongData(4, {0}) + "x";
  Bytes short_pattern;
  // Pattern bodies that hold only their 16-bit little-endian size field, set to 1 and to 0.
  testing::PutLe16(short_pattern, 1);
  Bytes empty_pattern;
  testing::PutLe16(empty_pattern, 0);
  // The offsets count RIFF bytes. The RIFF header is 12 bytes (id, size and form type). The song
  // chunk takes 200 (an 8-byte chunk header plus 192 bytes of song). Each instrument chunk takes
  // 172 (8 bytes, a 64-byte sample header and 100 sample bytes). So 12 + 200 + 5 stops five bytes
  // into the first instrument's chunk header. A size of 4 + 200 + 172 + 20 declares 20 bytes more
  // than the form type, the song and one instrument supply.
  return {
      {"container is not RIFF", Riff("DSMF", song, "RIFx"), kInvalidFormat},
      {"form is not DSMF", Riff("DSMf", song), kInvalidFormat},
      {"an empty file", "", kFileDamaged},
      {"11 bytes", good.substr(0, 11), kFileDamaged},
      {"ends inside a chunk header", good.substr(0, 12 + 200 + 5), kFileDamaged},
      {"ends inside the song", good.substr(0, 12 + 8 + 100), kFileDamaged},
      {"ends inside a sample header", good.substr(0, 12 + 200 + 8 + 30), kFileDamaged},
      {"ends inside sample data", good.substr(0, 12 + 200 + 8 + 64 + 50), kFileDamaged},
      {"ends inside a pattern after three instruments", good.substr(0, good.size() - 10), kFileDamaged},
      {"RIFF size beyond the chunks", RiffSized(4 + 200 + 172 + 20, "DSMF", song + inst), kFileDamaged},
      {"RIFF size short of the chunks", RiffSized(4 + 200 + 3, "DSMF", song + inst), kFileDamaged},
      {"RIFF size below the form type", RiffSized(3, "DSMF", song), kFileDamaged},
      {"instrument chunk larger than its sample", Riff("DSMF", ChunkSized("INST", 200, InstrumentData(100)) + patt),
       kFileDamaged},
      {"song over 192 bytes", Riff("DSMF", Chunk("SONG", big_song_data)), kInvalidFormat},
      {"101 instruments", Riff("DSMF", song + Repeat(Chunk("INST", InstrumentData(1)), 101)), kInvalidFormat},
      {"129 patterns", Riff("DSMF", song + Repeat(patt, 129)), kInvalidFormat},
      {"pattern size 1", Riff("DSMF", song + inst + Chunk("PATT", short_pattern)), kInvalidFormat},
      {"pattern size 0", Riff("DSMF", song + inst + Chunk("PATT", empty_pattern)), kInvalidFormat},
      {"sample of exactly 64 KiB", Riff("DSMF", song + inst + Chunk("INST", InstrumentData(0x10000, Bytes(0x10000, 'a')))),
       kNoSystemMemory},
      {"sample over 64 KiB", Riff("DSMF", song + inst + Chunk("INST", InstrumentData(70000, Bytes(70000, 'a')))),
       kFileDamaged},
      {"unknown chunk of 2 GiB", Riff("DSMF", inst + ChunkSized("JUNK", 0x80000000u, "")), kFileDamaged},
      // As a signed seek this size would land on its own header again,
      // with the RIFF count unchanged: a loop without end.
      {"unknown chunk of FFFFFFF8h", Riff("DSMF", inst + ChunkSized("JUNK", 0xFFFFFFF8u, "")), kFileDamaged},
      {"unknown chunk past the end", Riff("DSMF", inst + ChunkSized("JUNK", 5000, "abc")), kFileDamaged},
  };
}

// LoadErrorCode is cleared first because a successful load leaves it as it was. Clearing it makes
// each case's code come from its own load, and the holdings check after every case catches
// anything that load kept.
TEST_P(ModuleLoaderOnCardTest, DamagedFilesFailWithTheirCodeAndLeaveNothing) {
  for (const DamagedCase& c : DamagedModules()) {
    SCOPED_TRACE(c.what);
    loader.LoadErrorCode = 0;
    EXPECT_EQ(Load(c.file), nullptr);
    EXPECT_EQ(loader.LoadErrorCode, c.code);
    EXPECT_EQ(testing::HoldingsOf(machine), baseline);
  }
}

TEST_P(ModuleLoaderOnCardTest, EveryHeapShortageFailsCleanly) {
  // A filler block leaves exactly `budget` bytes; every allocation of the
  // load meets a shortage at one budget or another. (A reserve takes the
  // rest of the heap first, so the filler stays small.)
  dir.Write(kName, Module(3, 2));
  Heap& heap = machine.runtime().heap();
  const std::uint32_t shared_bytes = 8192;
  // The reserve takes everything beyond these 8192 bytes, so only the shared bytes remain for the
  // filler and the loader.
  const std::uint32_t reserve_bytes = heap.free_bytes() - shared_bytes;
  std::uint8_t* reserve = heap.Get(reserve_bytes);
  const testing::Holdings start = testing::HoldingsOf(machine);
  int failures = 0;
  // At budget 0 the loader has no heap at all. Each step gives it one byte more until the load
  // succeeds, and that success frees the module and the filler before leaving the loop.
  for (std::uint32_t budget = 0; budget <= shared_bytes; ++budget) {
    std::uint8_t* filler = heap.Get(shared_bytes - budget);
    ModuleRecord* module = loader.LoadModule(kName, 0);
    if (module != nullptr) {
      loader.FreeModule(module);
      heap.Free(filler, shared_bytes - budget);
      break;
    }
    ++failures;
    // Every shortage must be reported as kNoSystemMemory, not as a damaged file.
    ASSERT_EQ(loader.LoadErrorCode, kNoSystemMemory) << budget;
    heap.Free(filler, shared_bytes - budget);
    // `start` already includes the reserve, so this comparison looks only at what the failed load
    // might have kept.
    ASSERT_EQ(testing::HoldingsOf(machine), start) << budget;
  }
  // More than 2000 failures shows that the load needs over 2000 bytes of heap. Fewer than 8192
  // shows that it succeeded before the budget ran out, because a loop that never broke would count
  // 8193.
  EXPECT_GT(failures, 2000);
  EXPECT_LT(failures, 8192);
  heap.Free(reserve, reserve_bytes);
  // With the reserve freed as well, the machine must be back where the fixture started.
  EXPECT_EQ(testing::HoldingsOf(machine), baseline);
}

TEST_P(ModuleLoaderOnCardTest, LoadsChunksIntoSlotsAndFreesThemAll) {
  const Bytes song = SongData(4, {0, 1, 0x80});
  Bytes rows;
  for (int instrument = 1; instrument <= 3; ++instrument) {
    rows += Bytes{char(0xC0 | (instrument - 1)), 24, char(instrument), 0};  // note, instrument
  }
  rows += Bytes(61, '\0');
  const Bytes pattern = PatternData(rows);
  // Flagged signed, so its bytes reach memory unchanged and can be compared with the file below.
  const Bytes first = InstrumentData(100, {}, SampleRecord::kSigned);
  // The JUNK chunk between instruments takes no slot, so the 50-byte instrument still lands in
  // instruments[1].
  const Bytes file = Riff("DSMF", Chunk("SONG", song) + Chunk("INST", first) +
                                      Chunk("JUNK", "7 bytes") +  // skipped
                                      Chunk("INST", InstrumentData(50)) + Chunk("INST", InstrumentData(0)) +
                                      Chunk("PATT", pattern) + Chunk("PATT", PatternData()));
  ModuleRecord* module = Load(file);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Bytes(module->song.bytes().begin(), module->song.bytes().end()), song);
  EXPECT_EQ(module->song.tracks, 4);

  ASSERT_NE(module->instruments[0], nullptr);
  ASSERT_NE(module->instruments[1], nullptr);
  ASSERT_NE(module->instruments[2], nullptr);
  // Slots fill in file order, and the slots after the last instrument stay null.
  EXPECT_EQ(module->instruments[3], nullptr);
  EXPECT_EQ(module->instruments[0]->length, 100u);
  EXPECT_EQ(module->instruments[1]->length, 50u);
  // An empty instrument has no data and was never uploaded.
  EXPECT_EQ(module->instruments[2]->data, nullptr);
  // Signed data is uploaded as it is: the kit's copy or ours holds the file's bytes.
  ASSERT_NE(module->instruments[0]->data, nullptr);
  // substr(64) drops the 64-byte sample header and leaves the 100 sample bytes.
  EXPECT_EQ(Bytes(module->instruments[0]->data, module->instruments[0]->data + 100), first.substr(64));

  ASSERT_NE(module->patterns[0], nullptr);
  ASSERT_NE(module->patterns[1], nullptr);
  EXPECT_EQ(module->patterns[2], nullptr);
  EXPECT_EQ(Bytes(module->patterns[0], module->patterns[0] + pattern.size()), pattern);

  // On a card with its own memory the loader's data blocks are gone at
  // once; otherwise they stay with the module.
  const bool card_memory = GetParam() == CardType::kGravisUltrasound;
  // Counts one module, three instruments and two patterns. Without card memory, the two
  // instruments with data (100 and 50 bytes) each keep a data block, which gives 8. The empty
  // instrument has no data block.
  const std::size_t records = 1 + 3 + 2;
  EXPECT_EQ(machine.runtime().heap().blocks() - baseline.heap_blocks, card_memory ? records : records + 2);
  // 150 is the 100 + 50 sample bytes, and only the card's memory should shrink by that much.
  EXPECT_EQ(baseline.card_memory_free - machine.kit().card_memory_free() >= 150, card_memory);

  loader.FreeModule(module);
  EXPECT_EQ(testing::HoldingsOf(machine), baseline);
  // A load that never failed leaves the code at 0.
  EXPECT_EQ(loader.LoadErrorCode, 0);
}

// A RIFF size of 4 covers the form type alone, so the SONG chunk after it is never read. The song
// stays all zero and every slot stays null.
TEST_F(ModuleLoaderTest, RiffSizeOfFourIsAnEmptyModule) {
  ModuleRecord* module = Load(RiffSized(4, "DSMF", Chunk("SONG", SongData(4, {0}))));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Bytes(module->song.bytes().begin(), module->song.bytes().end()), Bytes(192, '\0'));
  for (SampleRecord* instrument : module->instruments) EXPECT_EQ(instrument, nullptr);
  for (std::uint8_t* pattern : module->patterns) EXPECT_EQ(pattern, nullptr);
  loader.FreeModule(module);
  EXPECT_EQ(testing::HoldingsOf(machine), baseline);
}

// The file starts with 100 filler bytes. Offset 100 finds the header, offset 0 finds filler where
// RIFF should be, and offset -1 fails as a damaged file.
TEST_F(ModuleLoaderTest, StartsAtTheGivenOffset) {
  const Bytes file = Bytes(100, 'z') + Module(2, 1);
  ModuleRecord* module = Load(file, 100);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(module->instruments[1], nullptr);
  loader.FreeModule(module);

  EXPECT_EQ(Load(file, 0), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kInvalidFormat);
  EXPECT_EQ(Load(file, -1), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kFileDamaged);
  EXPECT_EQ(testing::HoldingsOf(machine), baseline);
}

// An absent file and a file with mode 0444 both report kFileNotFound.
TEST_F(ModuleLoaderTest, MissingOrReadOnlyFileIsNotFound) {
  EXPECT_EQ(loader.LoadModule("NOSUCH.DSM", 0), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kFileNotFound);

  dir.Write(kName, Module(1, 1));
  ::chmod((dir.path() / kName).c_str(), 0444);
  EXPECT_EQ(loader.LoadModule(kName, 0), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kFileNotFound);
  EXPECT_EQ(testing::HoldingsOf(machine), baseline);
}

// The 4-byte file fails as damaged. The successful load that follows still leaves kFileDamaged in
// LoadErrorCode.
TEST_F(ModuleLoaderTest, SuccessKeepsTheLastFailureCode) {
  EXPECT_EQ(Load("RIFX"), nullptr);
  ModuleRecord* module = Load(Module(1, 1));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kFileDamaged);
  loader.FreeModule(module);
  // Each free call is handed nullptr and must simply return.
  loader.FreeModule(nullptr);
  loader.FreeInstrument(nullptr);
  loader.FreePattern(nullptr);
}

// No kit is started here, so the upload fails with kNoCardMemory, and holdings must return to
// baseline.
TEST(ModuleLoaderWithoutKit, UploadFailsWithNoCardMemory) {
  IssueDir dir;
  Machine machine(testing::TestConfig(dir.path()));
  const testing::Holdings baseline = testing::HoldingsOf(machine);
  Loader loader(machine);
  dir.Write(kName, Module(2, 1));
  EXPECT_EQ(loader.LoadModule(kName, 0), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kNoCardMemory);
  EXPECT_EQ(testing::HoldingsOf(machine), baseline);
}

TEST(ModuleLoaderOnFullCard, ReleasesTheInstrumentsUploadedBefore) {
  // One sample more than the UltraSound's memory holds: the last fails to
  // upload, and all those before it leave the card again.
  IssueDir dir;
  Machine machine(testing::TestConfig(dir.path()));
  testing::StartKit(machine, CardType::kGravisUltrasound);
  const testing::Holdings baseline = testing::HoldingsOf(machine);
  Loader loader(machine);
  const Bytes big = Chunk("INST", InstrumentData(60000));
  // `fits` whole 60000-byte samples fit in the card's free memory. The loop adds one more, so the
  // last sample cannot fit.
  std::uint32_t fits = baseline.card_memory_free / 60000;
  Bytes chunks = Chunk("SONG", SongData(4, {0}));
  for (std::uint32_t i = 0; i <= fits; ++i) chunks += big;
  dir.Write(kName, Riff("DSMF", chunks));
  EXPECT_EQ(loader.LoadModule(kName, 0), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kNoCardMemory);
  EXPECT_EQ(testing::HoldingsOf(machine), baseline);
}

}  // namespace
}  // namespace obelisk::sound
