// UploadSample's readying of data, the UltraSound's card memory, and the
// kit's own voices: pitch, balance, gains, and the mix on top of the music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/kit/kit_fixture.h"

namespace obelisk {
namespace {

using kit_testing::CardConfig;
using kit_testing::DrainOutput;
using kit_testing::PollFor;
using kit_testing::Square;
using kit_testing::TestConfig;
using kit_testing::TestModule;

// `flags` and `stored` are the sample as the loader hands it over. `ready` and `ready_flags` are
// what the upload must leave behind.
struct ReadyCase {
  const char* name;
  std::uint16_t flags;
  std::vector<std::uint8_t> stored, ready;
  std::uint16_t ready_flags;
};

// Unsigned bytes are flipped in their top bit (0x00 -> 0x80). Delta bytes are summed first: 0x80,
// 0x01, 0xFF, 0x7F gives 0x80, 0x81, 0x80, 0xFF, then the flip gives 0x00, 0x01, 0x00, 0x7F. Each
// case ends signed with no delta flag, and the loop bit is kept (0x01 -> 0x03).
TEST(KitUpload, ReadiesDataInPlaceOnEveryCard) {
  const std::vector<ReadyCase> cases = {
      {"unsigned", 0x00, {0x00, 0x80, 0xFF}, {0x80, 0x00, 0x7F}, 0x02},
      {"signed", 0x02, {0x00, 0x80, 0xFF}, {0x00, 0x80, 0xFF}, 0x02},
      {"delta, unsigned", 0x04, {0x80, 0x01, 0xFF, 0x7F}, {0x00, 0x01, 0x00, 0x7F}, 0x02},
      {"delta, signed", 0x06, {0x00, 0x01, 0xFF, 0x80}, {0x00, 0x01, 0x00, 0x80}, 0x02},
      {"looped, unsigned", 0x01, {0x7F}, {0xFF}, 0x03},
  };
  for (const CardType card : {CardType::kSoundBlaster16, CardType::kGravisUltrasound}) {
    Machine machine(TestConfig());
    SoundKit& kit = machine.kit();
    ASSERT_EQ(kit.StartSoundSystem(CardConfig(card)), 0);
    for (const ReadyCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (card == CardType::kGravisUltrasound ? " on the UltraSound" : ""));
      std::vector<std::uint8_t> block = c.stored;
      SampleRecord s;
      s.flags = c.flags;
      s.length = static_cast<std::uint32_t>(block.size());
      s.data = block.data();
      ASSERT_EQ(kit.UploadSample(s), 0);
      EXPECT_EQ(s.flags, c.ready_flags);
      EXPECT_EQ(block, c.ready) << "the loader's block is readied in place";
      ASSERT_NE(s.data, nullptr);
      EXPECT_EQ(std::vector<std::uint8_t>(s.data, s.data + block.size()), c.ready);
      EXPECT_EQ(s.data == block.data(), card != CardType::kGravisUltrasound) << "the UltraSound keeps a copy";
      // The flags now say signed and not delta, so a repeat upload must leave the bytes as they
      // are.
      ASSERT_EQ(kit.UploadSample(s), 0);
      EXPECT_EQ(std::vector<std::uint8_t>(s.data, s.data + block.size()), c.ready) << "a second upload changes nothing";
    }
  }
}

// After sixteen uploads of 65535 bytes, a 17-byte sample no longer fits. A failed upload leaves
// its data pointer on the loader's block.
TEST(KitUpload, CardMemoryRunsOutAndComesBack) {
  Machine machine(TestConfig());
  SoundKit& kit = machine.kit();
  ASSERT_EQ(kit.StartSoundSystem(CardConfig(CardType::kGravisUltrasound)), 0);
  EXPECT_EQ(kit.GetSampleStorage(), 2);
  EXPECT_EQ(kit.card_memory_free(), SoundKit::kCardMemoryBytes);

  std::vector<std::uint8_t> block(65535, 0x11);
  std::vector<SampleRecord> samples(16);
  for (SampleRecord& s : samples) {
    s.flags = SampleRecord::kSigned;
    s.length = 65535;
    s.data = block.data();
    ASSERT_EQ(kit.UploadSample(s), 0);
  }
  EXPECT_EQ(kit.card_memory_free(), SoundKit::kCardMemoryBytes - 16u * 65535u);

  std::vector<std::uint8_t> small(17, 0x22);
  SampleRecord more;
  more.flags = SampleRecord::kSigned;
  more.length = 17;
  more.data = small.data();
  EXPECT_NE(kit.UploadSample(more), 0) << "Not enough card memory.";
  EXPECT_EQ(more.data, small.data());

  // `FreeSample` clears the pointer and gives back its 65535 bytes. The 17-byte sample then fits,
  // and the copy must not spill into the next sample's region.
  kit.FreeSample(samples[3]);
  EXPECT_EQ(samples[3].data, nullptr);
  ASSERT_EQ(kit.UploadSample(more), 0) << "the freed gap takes it";
  EXPECT_EQ(std::count(more.data, more.data + 17, 0x22), 17);
  EXPECT_EQ(std::count(samples[4].data, samples[4].data + 65535, 0x11), 65535) << "neighbours untouched";

  // A default record has no data to copy, so the upload succeeds and the pointer stays null.
  SampleRecord empty;
  EXPECT_EQ(kit.UploadSample(empty), 0) << "no data, nothing to copy";
  EXPECT_EQ(empty.data, nullptr);
}

// --- The kit's own voices ------------------------------------------------------

struct Stereo {
  std::vector<int> left, right;
};

// Splits little-endian 16-bit stereo frames into left and right. A trailing partial frame is
// ignored.
Stereo Frames16(const std::vector<std::uint8_t>& bytes) {
  Stereo out;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    out.left.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    out.right.push_back(static_cast<std::int16_t>(bytes[i + 2] | bytes[i + 3] << 8));
  }
  return out;
}

int Peak(const std::vector<int>& v) {
  int peak = 0;
  for (int x : v) peak = std::max(peak, std::abs(x));
  return peak;
}

// Returns one past the index of the last nonzero sample, or 0 if all are zero. This measures how
// many frames a one-shot sample sounded.
std::size_t LastSounding(const std::vector<int>& v) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != 0) last = i + 1;
  }
  return last;
}

class KitVoice : public ::testing::Test {
 protected:
  // The 16-bit stereo card runs at 8000 Hz with an 800-byte signed square at volume 64. Each test
  // starts with a fresh machine.
  KitVoice() : data(Square(800)) {
    EXPECT_EQ(kit.StartSoundSystem(CardConfig(CardType::kSoundBlaster16, 8000)), 0);
    sample.flags = SampleRecord::kSigned;
    sample.volume = 64;
    sample.length = static_cast<std::uint32_t>(data.size());
    sample.period = 447;  // 8007 Hz: about one sample a frame at 8000 Hz
    sample.data = data.data();
  }
  Stereo Play(int polls) {
    PollFor(machine, polls);
    return Frames16(DrainOutput(kit));
  }

  Machine machine{TestConfig()};
  SoundKit& kit = machine.kit();
  std::vector<std::uint8_t> data;
  SampleRecord sample;
};

TEST_F(KitVoice, PeriodSetsThePitch) {
  kit.PlaySample(0, sample);
  // At period 447 the sample steps about once a frame, so its 800 bytes should sound for about 800
  // frames.
  EXPECT_NEAR(static_cast<double>(LastSounding(Play(70).left)), 800 * 447.0 / 447.0, 2);
  kit.PlaySample(0, sample);
  // The period is set after `PlaySample`, so it overrides the sample's own 447 on the restarted
  // voice. 3579364 / 894 is about 4003.8 Hz, so 800 x 8000 / 4003.8 is about 1598 frames.
  kit.SetVoicePeriod(0, 894);  // an octave down: twice as long
  EXPECT_NEAR(static_cast<double>(LastSounding(Play(70).left)), 800 * 8000.0 / (3579364.0 / 894), 2);
}

TEST_F(KitVoice, BalanceAndAmplification) {
  struct Case {
    std::uint8_t position;
    std::uint16_t amplification;
    int left, right;  // peaks: full scale at volume 64 is half of 32767 on one side
  };
  for (const Case& c : {Case{0, 64, 16383, 0}, Case{128, 64, 0, 16383}, Case{64, 64, 8191, 8191},
                        Case{164, 64, 8191, 8191}, Case{0, 32, 8191, 0}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << "position " << int{c.position} << ", amplification " << c.amplification);
    // The count of 5 keeps voice 1 mixed. The second argument is the amplification: 32 halves the
    // peak and 0 silences it.
    kit.SetVoiceCount(5, c.amplification);
    kit.SetVoiceBalance(1, c.position);
    kit.PlaySample(1, sample);
    const Stereo out = Play(14);
    EXPECT_NEAR(Peak(out.left), c.left, 260);
    EXPECT_NEAR(Peak(out.right), c.right, 260);
  }
}

// With a count of 2, only voices 0 and 1 are mixed.
TEST_F(KitVoice, VoicesPastTheCountAreNotMixed) {
  kit.SetVoiceCount(2, 64);
  kit.PlaySample(2, sample);
  EXPECT_EQ(Peak(Play(14).left), 0);
  kit.PlaySample(1, sample);
  EXPECT_GT(Peak(Play(14).left), 0);
}

TEST_F(KitVoice, FreeSampleSilencesItsVoice) {
  // The sample is looped, so the voice would keep sounding; only the free can stop it.
  sample.flags = SampleRecord::kSigned | SampleRecord::kLooped;
  sample.loop_end = sample.length;
  kit.PlaySample(0, sample);
  EXPECT_GT(Peak(Play(14).left), 0);
  kit.FreeSample(sample);
  EXPECT_EQ(Peak(Play(14).left), 0);
}

// The effects on voice 0 are mixed on top of the music: track 0 goes on
// under them, so music and effect together are the sum of each alone.
TEST(KitMix, EffectsAddToTheMusicTrackOnTheirVoice) {
  // Runs music, effect, or both, each in a fresh machine with the same polls, so the outputs line
  // up frame by frame. The effect starts after 10 polls, once the music is under way.
  auto run = [](bool music, bool effect) {
    Machine machine(TestConfig());
    SoundKit& kit = machine.kit();
    EXPECT_EQ(kit.StartSoundSystem(CardConfig(CardType::kSoundBlaster16, 8000)), 0);
    TestModule m(1, 6, 125);
    const std::uint8_t inst = m.AddInstrument(Square(8000, 40), 40);
    m.AddPattern({{{0, 49, inst, {}, {}}}});
    m.SetOrders({0});
    std::vector<std::uint8_t> data = Square(4000, 16);
    SampleRecord s;
    s.flags = SampleRecord::kSigned;
    s.volume = 64;
    s.length = 4000;
    s.period = 447;
    s.data = data.data();
    if (music) {
      EXPECT_EQ(kit.PlayMusic(m.record), 0);
    }
    PollFor(machine, 10);
    if (effect) kit.PlaySample(0, s);
    PollFor(machine, 60);
    return Frames16(DrainOutput(kit));
  };
  const Stereo both = run(true, true), music = run(true, false), effect = run(false, true);
  ASSERT_EQ(both.left.size(), music.left.size());
  ASSERT_GT(Peak(music.left), 1000);
  ASSERT_GT(Peak(effect.left), 1000);
  int worst = 0;
  for (std::size_t i = 0; i < both.left.size(); ++i) {
    worst = std::max(worst, std::abs(both.left[i] - music.left[i] - effect.left[i]));
    worst = std::max(worst, std::abs(both.right[i] - music.right[i] - effect.right[i]));
  }
  // A difference of up to 2 allows for rounding in the mix.
  EXPECT_LE(worst, 2);
}

}  // namespace
}  // namespace obelisk
