// The WAV loader: the record it builds, what it refuses, and that a failure
// leaves nothing behind.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "sound/loader.h"
#include "tests/sound/fixture.h"

namespace obelisk::sound {
namespace {

using testing::Bytes;
using testing::IssueDir;
using testing::Wave;
using testing::WaveShape;

// Every Load writes this name, which replaces the file before each load.
constexpr char kName[] = "WOOSH.WAV";

// The same pattern as the module tests: `baseline` is taken after the kit starts, and each failure
// must leave the holdings equal to it.
class SampleLoaderTest : public ::testing::Test {
 protected:
  explicit SampleLoaderTest(CardType card = CardType::kNone) : machine(testing::TestConfig(dir.path())) {
    testing::StartKit(machine, card);
    baseline = testing::HoldingsOf(machine);
  }

  SampleRecord* Load(const Bytes& file, std::int32_t offset = 0) {
    dir.Write(kName, file);
    return loader.LoadSample(kName, offset);
  }

  IssueDir dir;
  Machine machine;
  Loader loader{machine};
  testing::Holdings baseline{};
};

// The period is 3579364 divided by the rate, truncated. For example, 11025 Hz gives 324.66, which
// is stored as 324, and 3579364 Hz gives exactly 1.
TEST_F(SampleLoaderTest, PeriodSoundsTheFileAtItsOwnRate) {
  struct Case {
    std::uint32_t rate_hz;
    std::uint16_t period;
  };
  for (const Case& c : {Case{8000, 447}, Case{11025, 324}, Case{22050, 162}, Case{44100, 81},
                        Case{55, 65079}, Case{3579364, 1}}) {
    SCOPED_TRACE(c.rate_hz);
    WaveShape wave;
    wave.rate_hz = c.rate_hz;
    wave.samples = 3000;
    SampleRecord* sample = Load(Wave(wave));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->period, c.period);
    // base_rate_hz keeps only the low 16 bits of the rate, so 3579364 Hz stores the rate modulo
    // 65536.
    EXPECT_EQ(sample->base_rate_hz, static_cast<std::uint16_t>(c.rate_hz));
    EXPECT_EQ(sample->length, 3000u);
    EXPECT_EQ(sample->volume, 64);
    // Not looped, not delta-coded; the kit marks the data signed once it
    // has converted it.
    EXPECT_EQ(sample->flags & (SampleRecord::kLooped | SampleRecord::kDelta), 0);
    EXPECT_EQ(sample->loop_start, 0u);
    EXPECT_EQ(sample->loop_end, 0u);
    EXPECT_NE(sample->data, nullptr);
    // Each load closes the file again.
    EXPECT_EQ(machine.dos().open_files(), 0u);
  }
}

TEST_F(SampleLoaderTest, RefusedFilesFailWithTheirCodeAndLeaveNothing) {
  struct Case {
    const char* what;
    Bytes file;
    std::uint16_t code;
  };
  // Builds a WAV from the default shape, with the fields that `change` sets altered.
  auto wave = [](auto change) {
    WaveShape shape;
    change(shape);
    return Wave(shape);
  };
  // Inserting two zero bytes at 36 lengthens the 16-byte format body. Byte 16, the low byte of the
  // fmt chunk's size, becomes 18. The data chunk now begins at 38 instead of 36.
  Bytes eighteen_byte_format = Wave();
  eighteen_byte_format.insert(36, "\0\0", 2);
  eighteen_byte_format[16] = 18;
  // A header is 44 bytes: 36 up to the data chunk plus its 8-byte chunk header, so a 43-byte file
  // is damaged. The default wave holds 1000 samples, so declaring 1001 overruns the file.
  const Case cases[] = {
      {"stereo", wave([](WaveShape& s) { s.channels = 2; }), kInvalidFormat},
      {"16-bit", wave([](WaveShape& s) { s.bits = 16; }), kInvalidFormat},
      {"compressed", wave([](WaveShape& s) { s.format_tag = 2; }), kInvalidFormat},
      {"RIFF in lower case", wave([](WaveShape& s) { s.riff_id = "riff"; }), kInvalidFormat},
      {"not WAVE", wave([](WaveShape& s) { s.wave_id = "WAVf"; }), kInvalidFormat},
      {"no fmt chunk", wave([](WaveShape& s) { s.format_id = "fmt_"; }), kInvalidFormat},
      {"no data chunk at 36", wave([](WaveShape& s) { s.data_id = "fact"; }), kInvalidFormat},
      {"an 18-byte format chunk", eighteen_byte_format, kInvalidFormat},
      {"rate 0", wave([](WaveShape& s) { s.rate_hz = 0; }), kInvalidFormat},
      {"rate 54 Hz: no 16-bit period", wave([](WaveShape& s) { s.rate_hz = 54; }), kInvalidFormat},
      {"rate above the period clock: period 0", wave([](WaveShape& s) { s.rate_hz = 3579365; }), kInvalidFormat},
      {"43 bytes", Wave().substr(0, 43), kFileDamaged},
      {"data size beyond the file", wave([](WaveShape& s) { s.declared_bytes = 1001; }), kFileDamaged},
      {"no data", wave([](WaveShape& s) { s.samples = 0; }), kNoSystemMemory},
      {"exactly 64 KiB", wave([](WaveShape& s) { s.samples = 0x10000; }), kNoSystemMemory},
      {"over 64 KiB", wave([](WaveShape& s) { s.samples = 0x10001; }), kFileDamaged},
  };
  // Cleared each time so that the code checked comes from this load alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loader.LoadErrorCode = 0;
    EXPECT_EQ(Load(c.file), nullptr);
    EXPECT_EQ(loader.LoadErrorCode, c.code);
    EXPECT_EQ(testing::HoldingsOf(machine), baseline);
  }
}

// The file is written in lower case and asked for in mixed case. Offset 7 skips the 7-byte prefix.
TEST_F(SampleLoaderTest, NamesIgnoreCaseAndTheOffsetFindsTheHeader) {
  dir.Write("crash.wav", Bytes(7, 'x') + Wave());
  SampleRecord* sample = loader.LoadSample("Crash.WAV", 7);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->length, 1000u);

  // At offset 0 the prefix bytes stand where the header should be, which gives kInvalidFormat. A
  // negative offset gives kFileDamaged.
  EXPECT_EQ(loader.LoadSample("Crash.WAV", 0), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kInvalidFormat);
  EXPECT_EQ(loader.LoadSample("Crash.WAV", -7), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kFileDamaged);
  EXPECT_EQ(loader.LoadSample("Missing.WAV", 0), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kFileNotFound);
  ::chmod((dir.path() / "crash.wav").c_str(), 0444);
  // With mode 0444 even the right offset reports kFileNotFound.
  EXPECT_EQ(loader.LoadSample("Crash.WAV", 7), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kFileNotFound);
  EXPECT_EQ(machine.dos().open_files(), 0u);
}

TEST_F(SampleLoaderTest, HeapShortagesFailCleanly) {
  // As for modules: a reserve, then a filler that leaves `budget` bytes.
  dir.Write(kName, Wave());
  Heap& heap = machine.runtime().heap();
  const std::uint32_t shared_bytes = 4096;
  std::uint8_t* reserve = heap.Get(heap.free_bytes() - shared_bytes);
  ASSERT_NE(reserve, nullptr);
  const testing::Holdings start = testing::HoldingsOf(machine);
  // The loop has no bound of its own. The ASSERT stops the test if 4096 bytes are still not
  // enough.
  for (std::uint32_t budget = 0;; ++budget) {
    ASSERT_LE(budget, shared_bytes);
    std::uint8_t* filler = heap.Get(shared_bytes - budget);
    SampleRecord* sample = loader.LoadSample(kName, 0);
    // The filler is freed before the holdings check, so `start` is compared with only the reserve
    // present.
    heap.Free(filler, shared_bytes - budget);
    if (sample != nullptr) break;
    ASSERT_EQ(loader.LoadErrorCode, kNoSystemMemory) << budget;
    ASSERT_EQ(testing::HoldingsOf(machine), start) << budget;
  }
}

TEST(SampleLoaderOnCard, CardKeepsTheDataAndTheLoaderFreesItsBlock) {
  IssueDir dir;
  Machine machine(testing::TestConfig(dir.path()));
  testing::StartKit(machine, CardType::kGravisUltrasound);
  const testing::Holdings baseline = testing::HoldingsOf(machine);
  Loader loader(machine);
  dir.Write(kName, Wave());
  SampleRecord* sample = loader.LoadSample(kName, 0);
  ASSERT_NE(sample, nullptr);
  EXPECT_NE(sample->data, nullptr);
  EXPECT_EQ(machine.runtime().heap().blocks(), baseline.heap_blocks + 1);  // the record alone
  // At least the 1000 sample bytes must leave the card's free memory.
  EXPECT_LE(machine.kit().card_memory_free(), baseline.card_memory_free - 1000);
}

TEST(SampleLoaderWithoutKit, UploadFailsWithNoCardMemory) {
  IssueDir dir;
  Machine machine(testing::TestConfig(dir.path()));
  const testing::Holdings baseline = testing::HoldingsOf(machine);
  Loader loader(machine);
  dir.Write(kName, Wave());
  EXPECT_EQ(loader.LoadSample(kName, 0), nullptr);
  EXPECT_EQ(loader.LoadErrorCode, kNoCardMemory);
  EXPECT_EQ(testing::HoldingsOf(machine), baseline);
}

}  // namespace
}  // namespace obelisk::sound
