// The issue's own music and sound effects, loaded as the show mode loads
// them, on a kit without a card and on a Sound Blaster 16.
#include <algorithm>
#include <cmath>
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

// Reads the issue files from the source tree, not from a scratch directory.
const fs::path kIssueDir = fs::path(OBELISK_SOURCE_DIR) / "issue";

Bytes ReadIssueFile(const char* name) {
  std::ifstream in(kIssueDir / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Le32At(const Bytes& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // Builds the value from the highest byte down, so the bytes 10 00 00 00 give 16.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

class IssueFilesTest : public ::testing::TestWithParam<CardType> {
 protected:
  // The kit starts before the baseline is taken, so the baseline includes what the kit itself
  // holds and the checks see only what loading added.
  IssueFilesTest() : machine(testing::TestConfig(kIssueDir)) {
    testing::StartKit(machine, GetParam());
    baseline = testing::HoldingsOf(machine);
  }

  Machine machine;
  Loader loader{machine};
  testing::Holdings baseline{};
};

INSTANTIATE_TEST_SUITE_P(Cards, IssueFilesTest, ::testing::Values(CardType::kNone, CardType::kSoundBlaster16),
                         [](const auto& card) { return card.param == CardType::kNone ? "None" : "SoundBlaster16"; });

TEST_P(IssueFilesTest, MusicModule) {
  // The chunks as the file lists them, counted without the loader.
  const Bytes file = ReadIssueFile("OBK-01.DSM");
  ASSERT_GT(file.size(), 12u);
  std::size_t instruments = 0, patterns = 0;
  // The walk starts at 12, past the RIFF ID, size and form type; each step skips the 8-byte chunk
  // header plus its declared size, with no padding, and stops once fewer than 8 bytes remain.
  for (std::size_t at = 12; at + 8 <= file.size(); at += 8 + Le32At(file, at + 4)) {
    const std::string id = file.substr(at, 4);
    instruments += id == "INST";
    patterns += id == "PATT";
  }

  ModuleRecord* module = loader.LoadModule("OBK-01.DSM", 0);
  ASSERT_NE(module, nullptr) << "code " << loader.LoadErrorCode;
  const SongHeader& song = module->song;
  EXPECT_EQ(song.tracks, 4);
  ASSERT_GT(instruments, 0u);
  ASSERT_GT(patterns, 0u);
  // The loaded instruments fill the first slots in order, and the slots after them stay null; the
  // patterns below follow the same rule.
  for (std::size_t i = 0; i < ModuleRecord::kInstrumentSlots; ++i) {
    EXPECT_EQ(module->instruments[i] != nullptr, i < instruments) << "slot " << i + 1;
  }
  for (std::size_t p = 0; p < ModuleRecord::kPatternSlots; ++p) {
    EXPECT_EQ(module->patterns[p] != nullptr, p < patterns) << "pattern " << p;
  }
  for (std::size_t i = 0; i < instruments; ++i) {
    const SampleRecord& instrument = *module->instruments[i];
    // A sample has data exactly when its length is nonzero.
    EXPECT_EQ(instrument.data != nullptr, instrument.length != 0) << "slot " << i + 1;
    EXPECT_LE(instrument.volume, 64);
  }

  // Every order played names a loaded pattern, and every event in them a
  // track of the song and a loaded instrument.
  ASSERT_GE(song.song_length & 0xFF, 1);
  for (int o = 0; o < (song.song_length & 0xFF); ++o) {
    const std::uint8_t order = song.orders[static_cast<std::size_t>(o)];
    // Orders with bit 7 set, such as the 0xFF padding, are not pattern numbers and are skipped.
    if (order & 0x80) continue;
    ASSERT_LT(order, patterns) << "order " << o;
  }
  for (std::size_t p = 0; p < patterns; ++p) {
    const std::uint8_t* block = module->patterns[p];
    // The first two bytes hold the block's size in little-endian order, counting those two bytes,
    // as PatternData writes it.
    const std::size_t size = static_cast<std::size_t>(block[0] | block[1] << 8);
    std::size_t at = 2;
    for (int row = 0; row < 64; ++row) {
      while (true) {
        // Each row must be read inside the declared size, so an event running past the block fails
        // here, not by reading beyond it.
        ASSERT_LT(at, size) << "pattern " << p << " row " << row;
        const std::uint8_t flags = block[at++];
        // A zero flags byte ends the row; otherwise its low four bits name the track.
        if (flags == 0) break;
        EXPECT_LT(flags & 0x0F, song.tracks) << "pattern " << p << " row " << row;
        // Each flag bit adds its field: 0x80 one byte, 0x40 the instrument byte, 0x20 one byte,
        // 0x10 two bytes. Instrument numbers may equal the count, so they start at 1.
        if (flags & 0x80) ++at;
        if (flags & 0x40) {
          const std::uint8_t instrument = block[at++];
          EXPECT_LE(instrument, instruments) << "pattern " << p << " row " << row;
        }
        if (flags & 0x20) ++at;
        if (flags & 0x10) at += 2;
      }
    }
    // After 64 rows the walk must land exactly on the declared size, with no bytes left over.
    EXPECT_EQ(at, size) << "pattern " << p;
  }

  loader.FreeModule(module);
  EXPECT_EQ(testing::HoldingsOf(machine), baseline);
}

TEST_P(IssueFilesTest, SoundEffects) {
  for (const char* name : {"WOOSH.WAV", "Crash.WAV"}) {
    SCOPED_TRACE(name);
    const Bytes file = ReadIssueFile(name);
    ASSERT_GE(file.size(), 44u);
    // In the canonical 44-byte header, offset 24 holds the sample rate and offset 40 the data
    // size.
    const std::uint32_t rate = Le32At(file, 24);
    const std::uint32_t data_bytes = Le32At(file, 40);
    SampleRecord* sample = loader.LoadSample(name, 0);
    ASSERT_NE(sample, nullptr) << "code " << loader.LoadErrorCode;
    // The period is the kit's clock divided by the rate, rounded down by integer division.
    EXPECT_EQ(sample->period, SoundKit::kPeriodClockHz / rate);
    EXPECT_EQ(sample->base_rate_hz, rate);
    EXPECT_EQ(sample->length, data_bytes);
    EXPECT_LE(44 + data_bytes, file.size());
    EXPECT_NE(sample->data, nullptr);
  }
  EXPECT_EQ(loader.LoadErrorCode, 0);
  // The last load succeeded, so no error code is left, and every file was closed after loading.
  EXPECT_EQ(machine.dos().open_files(), 0u);
}

// The whole tune as the show plays it, on every card at 44100 Hz: no
// sample reaches full scale, and the mono cards sound as loud as the
// stereo ones.
TEST(IssueTuneTest, NoCardClipsAndAllSoundAlike) {
  constexpr std::uint16_t kRate = 44100;
  constexpr int kPollsPerSecond = 140;
  // The clock moves 8522 ticks before each poll; at 140 polls a second, the 123-second tune takes
  // 17220 polls.
  constexpr Ticks kPollTicks = 8522;  // the timer service's divisor at 140 Hz
  constexpr int kTuneSeconds = 123;
  std::vector<double> rms_db;
  for (const CardType card : {CardType::kSoundBlaster, CardType::kSoundBlaster2, CardType::kSoundBlasterPro,
                              CardType::kSoundBlaster16, CardType::kGravisUltrasound}) {
    SCOPED_TRACE(static_cast<int>(card));
    Machine machine(testing::TestConfig(kIssueDir));
    SoundKit& kit = machine.kit();
    SoundConfig config;
    config.card_type = static_cast<std::uint8_t>(card);
    config.rate_hz = kRate;
    ASSERT_EQ(kit.StartSoundSystem(config), 0);
    Loader loader(machine);
    ModuleRecord* module = loader.LoadModule("OBK-01.DSM", 0);
    ASSERT_NE(module, nullptr);
    kit.SetVoiceCount(5, module->song.amplification);
    for (std::uint16_t voice = 0; voice < 5; ++voice) kit.SetVoiceBalance(voice, 164);
    kit.SetMusicVolume(255);
    ASSERT_EQ(kit.PlayMusic(*module), 0);

    // 16-bit output is read as signed little-endian pairs; other output as unsigned bytes centred
    // on 128.
    const bool wide = kit.output_format().bits == 16;
    std::uint64_t samples = 0, at_full_scale = 0;
    double sum_squares = 0;
    std::vector<std::uint8_t> out;
    for (int poll = 0; poll < kTuneSeconds * kPollsPerSecond; ++poll) {
      machine.Advance(kPollTicks);
      kit.PollSound();
      // The buffer is sized to what is available, then cut to what Read returned, so only bytes
      // actually read are counted.
      out.resize(kit.output().available());
      out.resize(kit.output().Read(out));
      if (wide) {
        for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
          const auto v = static_cast<std::int16_t>(out[i] | out[i + 1] << 8);
          at_full_scale += v == -32768 || v == 32767;
          sum_squares += (v / 32768.0) * (v / 32768.0);
          ++samples;
        }
      } else {
        for (const std::uint8_t b : out) {
          at_full_scale += b == 0 || b == 255;
          sum_squares += ((b - 128) / 128.0) * ((b - 128) / 128.0);
          ++samples;
        }
      }
    }
    kit.StopMusic();
    loader.FreeModule(module);
    EXPECT_EQ(kit.output().dropped_bytes(), 0u);
    EXPECT_EQ(at_full_scale, 0u);
    ASSERT_GT(samples, 0u);
    // The mean square in decibels: a mean square of 0.01 gives -20 dB.
    rms_db.push_back(10 * std::log10(sum_squares / static_cast<double>(samples)));
  }
  const auto [quietest, loudest] = std::minmax_element(rms_db.begin(), rms_db.end());
  // All five cards must lie within 1 dB of one another.
  EXPECT_LT(*loudest - *quietest, 1.0) << "RMS from " << *quietest << " to " << *loudest << " dB";
}

}  // namespace
}  // namespace obelisk::sound
