// The sound device follows the kit: opened in the card's own format once
// a card that sounds has started, playing only once the ring holds its
// target, drained by the device's thread, closed when the kit stops or
// changes format; "no card" opens nothing. Runs on SDL's dummy audio
// driver, which drains at the real pace, so the test waits (bounded) for it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frontends/audio/host_audio.h"
#include "frontends/pace.h"
#include "platform/machine.h"

namespace obelisk::window::testing {
namespace {

class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    config_.audio_device = true;
    machine_ = std::make_unique<Machine>(config_);
  }
  void TearDown() override {
    audio_.Close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Start(CardType card, std::uint16_t rate_hz) {
    SoundConfig sound;
    sound.card_type = static_cast<std::uint8_t>(card);
    sound.rate_hz = rate_hz;
    ASSERT_EQ(kit().StartSoundSystem(sound), 0);
  }
  // Lets virtual time pass with the kit polled, as its timer service does.
  void Play(std::uint64_t ms) {
    machine_->Advance(TicksFromMs(ms));
    kit().PollSound();
  }
  // Polls until `done` or a few seconds of wall time have gone.
  template <typename Done>
  static bool Within(Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  SoundKit& kit() { return machine_->kit(); }

  MachineConfig config_;
  std::unique_ptr<Machine> machine_;
  HostAudio audio_;
};

TEST_F(AudioOutputTest, PlaysTheCardsOutputAndCountsTheGapsAfter) {
  Start(CardType::kSoundBlaster16, 22050);
  audio_.Follow(kit());
  ASSERT_TRUE(audio_.open()) << audio_.failure();
  EXPECT_EQ(audio_.format(), (AudioFormat{22050, 2, 16}));

  // Below the target fill the device stays paused.
  Play(10);
  ASSERT_GT(kit().output().available(), 0u);
  ASSERT_LT(kit().output().available(), audio_.target_bytes());
  audio_.Follow(kit());
  EXPECT_FALSE(audio_.playing());
  EXPECT_EQ(audio_.PaceShift(), std::chrono::microseconds(0));

  // Above it: playback starts, and the clock is asked to slow down.
  Play(120);
  audio_.Follow(kit());
  EXPECT_TRUE(audio_.playing());
  EXPECT_GT(audio_.PaceShift(), std::chrono::microseconds(0));
  ASSERT_TRUE(Within([&] { return kit().output().available() == 0; }));
  EXPECT_LT(audio_.PaceShift(), std::chrono::microseconds(0));
  // Nothing more comes: the device runs dry, and says how often.
  ASSERT_TRUE(Within([&] { return audio_.underruns() > 0; }));
}

TEST_F(AudioOutputTest, FollowsTheKitThroughStopsAndCards) {
  Start(CardType::kSoundBlaster16, 44100);
  Play(20);
  audio_.Follow(kit());
  ASSERT_TRUE(audio_.open());

  kit().StopSoundSystem();
  audio_.Follow(kit());
  EXPECT_FALSE(audio_.open());

  // "No card" renders silence to keep the music's pace; nobody plays it,
  // and the ring does not fill up.
  Start(CardType::kNone, 22050);
  Play(100);
  ASSERT_GT(kit().output().available(), 0u);
  audio_.Follow(kit());
  EXPECT_FALSE(audio_.open());
  EXPECT_EQ(kit().output().available(), 0u);

  // Its last silence is still in the ring when the first card (8-bit
  // mono) starts: the device gets only what this start made.
  Play(100);
  kit().StopSoundSystem();
  Start(CardType::kSoundBlaster, 11025);
  Play(50);
  ASSERT_GT(kit().output().available(), kit().frames_rendered());
  audio_.Follow(kit());
  ASSERT_TRUE(audio_.open());
  EXPECT_EQ(audio_.format(), (AudioFormat{11025, 1, 8}));
  EXPECT_EQ(kit().output().available(), kit().frames_rendered());
}

// A tick handler that keeps the timer interrupt in service leaves the kit
// unpolled: past a device period, the device's follower renders what
// virtual time owes, so the ring does not run dry; a gap shorter than that
// is left to the program's own next poll.
TEST_F(AudioOutputTest, KeepsTheCardPlayingWhileThePollsStall) {
  Start(CardType::kSoundBlaster16, 44100);
  Play(100);
  audio_.Follow(kit());
  ASSERT_TRUE(audio_.playing());

  machine_->Advance(TicksFromMs(10));
  audio_.Follow(kit());
  EXPECT_GT(kit().frames_owed(), 0u);

  for (int retrace = 0; retrace < 35; ++retrace) {
    machine_->Advance(TicksFromMs(500) / 35);
    audio_.Follow(kit());
    EXPECT_LE(kit().frames_owed(), 44100u / 50) << "retrace " << retrace;
  }
  EXPECT_GE(kit().frames_rendered(), 44100u * 600 / 1000 - 44100u / 50);
}

// Five minutes of a 44100 Hz device whose clock runs off the wall clock's,
// against a program that renders at virtual time's pace, each retrace due
// as the shift says: the ring never runs dry and never fills to where late
// sound is let go. (A fixed 20 µs step ran dry at 0.2 % off.)
TEST(PaceShiftTest, VirtualTimeFollowsADeviceWhoseClockRunsOff) {
  constexpr double kRate = 44100, kRetrace = 1 / 70.086;
  constexpr std::size_t kFrameBytes = 4, kPeriod = 1024 * kFrameBytes, kTarget = 4 * kPeriod;
  for (const double drift : {-0.01, -0.005, -0.001, 0.0, 0.001, 0.0036, 0.005, 0.01}) {
    SCOPED_TRACE(drift);
    std::size_t fill = kTarget, lowest = fill, highest = fill;
    int underruns = 0;
    double wall = 0, next_callback = 0, rendered = 0;
    const double callback_every = 1024 / (kRate * (1 + drift));
    for (int retrace = 0; retrace < 300 * 70; ++retrace) {
      for (; next_callback <= wall; next_callback += callback_every) {
        if (fill < kPeriod) ++underruns;
        fill -= std::min(fill, kPeriod);
        lowest = std::min(lowest, fill);
      }
      rendered += kRate * kRetrace;
      const auto frames = static_cast<std::size_t>(rendered);
      rendered -= static_cast<double>(frames);
      fill += frames * kFrameBytes;
      highest = std::max(highest, fill);
      wall += kRetrace + std::chrono::duration<double>(PaceShiftForFill(fill, kTarget, kPeriod)).count();
    }
    EXPECT_EQ(underruns, 0);
    EXPECT_GE(lowest, kPeriod);
    EXPECT_LT(highest, 2 * kTarget);
  }
}

}  // namespace
}  // namespace obelisk::window::testing
