// Which cards start, what they put out, and what the kit does while no
// card is started.
#include <gtest/gtest.h>

#include "tests/kit/kit_fixture.h"

namespace obelisk {
namespace {

using kit_testing::CardConfig;
using kit_testing::TestConfig;
using kit_testing::TestModule;

struct StartCase {
  std::uint8_t card_type;
  bool audio_device;
  std::uint16_t rate_hz;
  int result;  // 0 started
  AudioFormat format;
  int storage;
};

class KitStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(KitStart, CardDecidesStartAndFormat) {
  const StartCase& c = GetParam();
  Machine machine(TestConfig(c.audio_device));
  SoundConfig config = CardConfig(CardType::kNone, c.rate_hz);
  config.card_type = c.card_type;
  EXPECT_EQ(machine.kit().StartSoundSystem(config) == 0 ? 0 : 1, c.result);
  EXPECT_EQ(machine.kit().started(), c.result == 0);
  if (c.result == 0) {
    EXPECT_EQ(machine.kit().output_format(), c.format);
    EXPECT_EQ(machine.kit().GetSampleStorage(), c.storage);
    EXPECT_EQ(machine.kit().card(), c.card_type > 5 ? CardType::kNone : static_cast<CardType>(c.card_type));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, KitStart,
    ::testing::Values(
        // "None" needs no device and keeps the pace with silence.
        StartCase{0, true, 44100, 0, {44100, 1, 8}, 1}, StartCase{0, false, 44100, 0, {44100, 1, 8}, 1},
        StartCase{1, true, 22050, 0, {22050, 1, 8}, 1}, StartCase{1, false, 22050, 1, {}, 0},
        StartCase{2, true, 44100, 0, {44100, 1, 8}, 1}, StartCase{3, true, 22050, 0, {22050, 2, 8}, 1},
        StartCase{4, true, 44100, 0, {44100, 2, 16}, 1}, StartCase{4, false, 44100, 1, {}, 0},
        StartCase{5, true, 44100, 0, {44100, 2, 16}, 2}, StartCase{5, false, 44100, 1, {}, 0},
        // Types the setup never writes start without output, as "none",
        // with or without a device.
        StartCase{6, true, 44100, 0, {44100, 1, 8}, 1}, StartCase{255, false, 22050, 0, {22050, 1, 8}, 1},
        // A rate outside what the cards mix is brought into 8000-44100.
        StartCase{4, true, 4000, 0, {8000, 2, 16}, 1}, StartCase{4, true, 60000, 0, {44100, 2, 16}, 1}));

TEST(KitLifecycle, StartingTwiceFailsAndKeepsTheFirstCard) {
  Machine machine(TestConfig());
  SoundKit& kit = machine.kit();
  ASSERT_EQ(kit.StartSoundSystem(CardConfig(CardType::kSoundBlaster16, 22050)), 0);
  EXPECT_NE(kit.StartSoundSystem(CardConfig(CardType::kSoundBlasterPro, 11025)), 0);
  EXPECT_EQ(kit.output_format(), (AudioFormat{22050, 2, 16}));

  kit.StopSoundSystem();
  EXPECT_FALSE(kit.started());
  ASSERT_EQ(kit.StartSoundSystem(CardConfig(CardType::kSoundBlasterPro, 11025)), 0);
  EXPECT_EQ(kit.output_format(), (AudioFormat{11025, 2, 8}));
}

// Before a start, and after a stop, only StartSoundSystem and
// GetVoiceStatusTable do anything.
TEST(KitLifecycle, NothingWorksWithoutAStartedCard) {
  Machine machine(TestConfig());
  SoundKit& kit = machine.kit();
  TestModule m(1, 6, 125);
  m.AddInstrument({0x00, 0x80, 0xFF}, 64, 0x00);
  m.AddPattern({{{0, 49, 1, {}, {}}}});
  m.SetOrders({0});
  SampleRecord& sample = m.sample(0);
  const std::uint8_t* data = sample.data;

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "before start" : "after stop");
    EXPECT_NE(kit.UploadSample(sample), 0);
    EXPECT_EQ(sample.data, data);
    EXPECT_EQ(data[0], 0x00) << "the data stays unsigned";
    EXPECT_NE(kit.PlayMusic(m.record), 0);
    kit.SetVoiceCount(5, 64);
    kit.SetMusicVolume(10);
    kit.PlaySample(0, sample);
    const std::uint64_t before = kit.output().available();
    kit_testing::PollFor(machine, 10);
    EXPECT_EQ(kit.output().available(), before);
    EXPECT_EQ(kit.GetVoiceStatusTable().track_count(), 0);
    EXPECT_EQ(kit.music(), nullptr);

    ASSERT_EQ(kit.StartSoundSystem(CardConfig(CardType::kSoundBlaster16)), 0);
    kit.StopSoundSystem();
  }
}

// A stop ends the music and silences the voices; the table keeps what it
// showed last.
TEST(KitLifecycle, StopEndsMusicAndVoices) {
  Machine machine(TestConfig());
  SoundKit& kit = machine.kit();
  ASSERT_EQ(kit.StartSoundSystem(CardConfig(CardType::kSoundBlaster16, 8000)), 0);
  TestModule m(1, 6, 125);
  const std::uint8_t inst = m.AddInstrument(kit_testing::Square(8000), 64);
  m.AddPattern({{{0, 49, inst, {}, {}}}});
  m.SetOrders({0});
  ASSERT_EQ(kit.PlayMusic(m.record), 0);
  EXPECT_NE(kit.PlayMusic(m.record), 0) << "playing already";
  kit_testing::PollFor(machine, 14);
  const std::uint8_t level = kit.GetVoiceStatusTable().level(0);
  EXPECT_GT(level, 0);

  kit.StopSoundSystem();
  EXPECT_EQ(kit.music(), nullptr);
  EXPECT_EQ(kit.GetVoiceStatusTable().level(0), level);
}

}  // namespace
}  // namespace obelisk
