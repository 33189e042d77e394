// What PollSound puts into the ring: exactly the frames of the virtual time
// polled, in the card's format; the music volume; the ring and the WAV
// writer the front ends drain it with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <set>
#include <thread>

#include "platform/audio_wav.h"
#include "tests/kit/kit_fixture.h"

namespace obelisk {
namespace {

using kit_testing::CardConfig;
using kit_testing::DrainOutput;
using kit_testing::kPollTicks;
using kit_testing::PollFor;
using kit_testing::Square;
using kit_testing::TestConfig;
using kit_testing::TestModule;

TestModule Tune() {
  TestModule m(2, 6, 125);
  const std::uint8_t inst = m.AddInstrument(Square(8000, 40), 64, SampleRecord::kSigned | SampleRecord::kLooped);
  m.AddPattern({{{0, 49, inst, {}, {}}, {1, 61, inst, 32, {}}}, {}, {}, {}, {{0, 53, inst, {}, {}}}});
  m.SetOrders({0});
  return m;
}

// Each instantiation runs with its parameter as the output rate in Hz.
class KitPolls : public ::testing::TestWithParam<std::uint16_t> {};

// At 140 Hz a slice is 8522 / 1193182 s: no whole number of frames at any
// rate. The fractions carry over, so each poll gives the floor or the
// ceiling and a second of polls gives exactly what that time holds.
TEST_P(KitPolls, ExactFramesOverASecond) {
  const std::uint16_t rate = GetParam();
  Machine machine(TestConfig());
  SoundKit& kit = machine.kit();
  ASSERT_EQ(kit.StartSoundSystem(CardConfig(CardType::kSoundBlaster16, rate)), 0);
  const Ticks start = machine.Now();
  // This is the floor of one poll's frames. With the 8522-tick slice above at 8000 Hz, it is
  // 68,176,000 / 1,193,182 = 57.1, so `low` is 57 and every poll must render 57 or 58 frames.
  const std::uint64_t low = std::uint64_t{kPollTicks} * rate / kTimerInputHz;
  for (int i = 0; i < 140; ++i) {
    const std::uint64_t before = kit.frames_rendered();
    PollFor(machine, 1);
    const std::uint64_t frames = kit.frames_rendered() - before;
    ASSERT_TRUE(frames == low || frames == low + 1) << "poll " << i << ": " << frames;
  }
  // The expected total is computed from the whole elapsed time at once, so per-poll rounding
  // cannot pile up. The ring holds 4 bytes a frame here because the 16-bit stereo card is used.
  const std::uint64_t expected = (machine.Now() - start) * rate / kTimerInputHz;
  EXPECT_EQ(kit.frames_rendered(), expected);
  EXPECT_EQ(kit.output().available(), expected * 4);

  // Polls at odd moments (two in the same instant among them) keep the total.
  for (const Ticks step : {Ticks{1}, Ticks{0}, Ticks{99'999}, Ticks{3}, Ticks{kTimerInputHz}}) {
    machine.Advance(step);
    kit.PollSound();
  }
  EXPECT_EQ(kit.frames_rendered(), (machine.Now() - start) * rate / kTimerInputHz);
}

INSTANTIATE_TEST_SUITE_P(Rates, KitPolls, ::testing::Values(8000, 11025, 22050, 44100));

// The card's format: sample size, channels, and the silence of "none",
// whose music still moves the levels.
TEST(KitOutput, CardDecidesTheSamples) {
  // `frame_bytes` is the bytes one frame takes in the ring. `silent` says whether every byte must
  // be silence.
  struct Case {
    CardType card;
    std::size_t frame_bytes;
    bool silent;
  };
  for (const Case& c : {Case{CardType::kNone, 1, true}, Case{CardType::kSoundBlaster, 1, false},
                        Case{CardType::kSoundBlasterPro, 2, false}, Case{CardType::kSoundBlaster16, 4, false},
                        Case{CardType::kGravisUltrasound, 4, false}}) {
    SCOPED_TRACE(static_cast<int>(c.card));
    // The "none" card gets a machine without an audio device, which it does not need.
    Machine machine(TestConfig(c.card == CardType::kNone ? false : true));
    SoundKit& kit = machine.kit();
    ASSERT_EQ(kit.StartSoundSystem(CardConfig(c.card, 22050)), 0);
    TestModule m = Tune();
    ASSERT_EQ(kit.PlayMusic(m.record), 0);
    std::vector<int> levels;
    for (int i = 0; i < 20; ++i) {
      PollFor(machine, 7);
      levels.push_back(kit.GetVoiceStatusTable().level(0));
    }
    const std::vector<std::uint8_t> out = DrainOutput(kit);
    EXPECT_EQ(out.size(), kit.frames_rendered() * c.frame_bytes);
    // Four-byte frames are 16-bit signed, so silence is 0. The 8-bit formats are unsigned, so
    // silence is 0x80.
    const bool all_silent = c.frame_bytes == 4
                                ? std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; })
                                : std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0x80; });
    EXPECT_EQ(all_silent, c.silent);
    // At 22050 Hz and tempo 125, a tick is 22050 x 5 / 250 = 441 frames. Seven polls render about
    // 1102 frames, so ticks began at 0, 441 and 882. The level is 64, then 62, then 60.
    EXPECT_EQ(levels.front(), 60) << "3 ticks of 441 frames begun in the first 1102";
    EXPECT_GT(std::set<int>(levels.begin(), levels.end()).size(), 5u) << "the levels move";
  }
}

TEST(KitOutput, MusicVolumeScalesTheMusic) {
  // Plays `Tune` at the given music volume for 70 polls and returns the largest absolute 16-bit
  // sample. It reads little-endian pairs from both channels alike.
  auto peak_at = [](std::uint8_t volume) {
    Machine machine(TestConfig());
    SoundKit& kit = machine.kit();
    EXPECT_EQ(kit.StartSoundSystem(CardConfig(CardType::kSoundBlaster16, 22050)), 0);
    TestModule m = Tune();
    EXPECT_EQ(kit.PlayMusic(m.record), 0);
    kit.SetMusicVolume(volume);
    PollFor(machine, 70);
    const std::vector<std::uint8_t> out = DrainOutput(kit);
    int peak = 0;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
      peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(out[i] | out[i + 1] << 8))));
    }
    return peak;
  };
  const int full = peak_at(255);
  EXPECT_GT(full, 4000);
  // Half volume must scale the peak by 128/255, within 2% of the full peak.
  EXPECT_NEAR(peak_at(128), full * 128 / 255, full / 50);
  EXPECT_EQ(peak_at(0), 0);
}

// Music track n sounds on voice n: the tracks from the voice count on are
// not mixed, and a voice's balance moves its track.
TEST(KitOutput, VoiceCountAndBalanceActOnTracks) {
  Machine machine(TestConfig());
  SoundKit& kit = machine.kit();
  ASSERT_EQ(kit.StartSoundSystem(CardConfig(CardType::kSoundBlaster16, 22050)), 0);
  TestModule m = Tune();
  // Balance 0 puts track 0 on the left and balance 128 puts track 1 on the right, so `p[0]` and
  // `p[1]` each hear one track. Track 1 plays at volume 32, which is why its bound is lower.
  m.record.song.balance[0] = 0;
  m.record.song.balance[1] = 128;
  ASSERT_EQ(kit.PlayMusic(m.record), 0);
  auto peaks = [&] {
    PollFor(machine, 14);
    const std::vector<std::uint8_t> out = DrainOutput(kit);
    std::array<int, 2> peak{};
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
      for (std::size_t side = 0; side < 2; ++side) {
        const auto v = static_cast<std::int16_t>(out[i + 2 * side] | out[i + 2 * side + 1] << 8);
        peak[side] = std::max(peak[side], std::abs(static_cast<int>(v)));
      }
    }
    return peak;
  };
  std::array<int, 2> p = peaks();
  EXPECT_GT(p[0], 4000);
  EXPECT_GT(p[1], 1000);
  // Only voice 0 stays within the count, so track 1 must fall silent.
  kit.SetVoiceCount(1, 64);
  // The first batch after each change is discarded, so the change has finished ramping before
  // peaks are measured.
  peaks();  // the mute takes a moment to ramp down
  p = peaks();
  EXPECT_GT(p[0], 4000);
  EXPECT_EQ(p[1], 0) << "track 1 is past the voice count";
  // With track 1 muted, all that is left on the right must come from track 0 once its balance
  // moves to 128.
  kit.SetVoiceBalance(0, 128);
  peaks();
  p = peaks();
  EXPECT_LT(p[0], 50);
  EXPECT_GT(p[1], 4000) << "track 0 moved to the right";
}

// --- The ring and the WAV writer ----------------------------------------------

TEST(AudioRing, WrapsAroundAndDropsWhatDoesNotFit) {
  // Five rounds of 7 bytes push 35 bytes through a 10-byte ring, so both positions wrap more than
  // once. After that, a full write plus a partial one shows that a write takes only what fits and
  // counts the rest as dropped.
  AudioRing ring(10);
  std::vector<std::uint8_t> in(7), out(10);
  for (std::uint8_t round = 0; round < 5; ++round) {
    std::iota(in.begin(), in.end(), static_cast<std::uint8_t>(round * 7));
    ASSERT_EQ(ring.Write(in), 7u);
    ASSERT_EQ(ring.Read(out), 7u);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  }
  EXPECT_EQ(ring.Write(in), 7u);
  EXPECT_EQ(ring.Write(in), 3u);
  EXPECT_EQ(ring.dropped_bytes(), 4u);
  EXPECT_EQ(ring.available(), 10u);
}

// One producer and one consumer thread: every byte arrives once, in order.
TEST(AudioRing, OneProducerOneConsumer) {
  // The ring size (1021), the write chunk (97) and the read buffer (61) share no common size, so
  // the wrap point falls inside chunks at varying places. Each byte carries its index mod 256.
  // `received` and `in_order` are read by this thread only after the join.
  AudioRing ring(1021);
  constexpr std::size_t kTotal = 1 << 18;
  std::thread consumer_thread;
  std::size_t received = 0;
  bool in_order = true;
  consumer_thread = std::thread([&] {
    std::vector<std::uint8_t> buffer(61);
    while (received < kTotal) {
      const std::size_t n = ring.Read(buffer);
      if (n == 0) std::this_thread::yield();
      for (std::size_t i = 0; i < n; ++i) in_order &= buffer[i] == static_cast<std::uint8_t>(received + i);
      received += n;
    }
  });
  std::vector<std::uint8_t> chunk(97);
  for (std::size_t sent = 0; sent < kTotal;) {
    const std::size_t n = std::min(chunk.size(), kTotal - sent);
    for (std::size_t i = 0; i < n; ++i) chunk[i] = static_cast<std::uint8_t>(sent + i);
    const std::size_t written = ring.Write(std::span<const std::uint8_t>(chunk.data(), n));
    // A full ring makes `Write` return 0, so the producer yields and retries instead of counting
    // bytes it did not send.
    if (written == 0) std::this_thread::yield();
    sent += written;
  }
  consumer_thread.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(received, kTotal);
}

TEST(WavWriter, WritesTheCanonicalHeader) {
  const std::filesystem::path path = std::filesystem::path(OBELISK_TEST_OUTPUT_DIR) / "canonical_header.wav";
  {
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path, AudioFormat{22050, 2, 8}));
    const std::vector<std::uint8_t> data = {1, 2, 3};
    wav.Write(data);
    ASSERT_TRUE(wav.Close());
    // An open with 3 channels is refused, and the file already written keeps the bytes checked
    // below.
    EXPECT_FALSE(wav.Open(path, AudioFormat{22050, 3, 8}));
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  // The RIFF size 40 is the 48-byte file minus its first 8 bytes. The rate 22050 is 0x5622 and the
  // byte rate 44100 (22050 x 2 channels x 1 byte) is 0xAC44, both little-endian. The data size
  // stays 3, and the pad byte is not counted in it.
  const std::vector<std::uint8_t> expected = {
      'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
      0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 8, 0, 'd', 'a', 't', 'a', 3, 0, 0, 0, 1, 2, 3, 0};
  EXPECT_EQ(bytes, expected) << "an odd data chunk gets its pad byte";
}

}  // namespace
}  // namespace obelisk
