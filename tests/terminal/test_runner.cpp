// The host on a pseudo-terminal: keys typed reach the BIOS, a frame is
// drawn only where it changed, a small terminal gets the size message and
// the picture comes back on resize; the audio device's fill from the kit's
// ring, and a device that follows the card.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/terminal/runner.h"

namespace obelisk::terminal {
namespace {

MachineConfig TestConfig() {
  MachineConfig config;
  config.boot_time = CivilTime{1995, 6, 1, 12, 0, 0};
  return config;
}

// A Sound Blaster 16 at 22050 Hz.
SoundConfig Sb16() {
  SoundConfig sb16;
  sb16.card_type = static_cast<std::uint8_t>(CardType::kSoundBlaster16);
  sb16.rate_hz = 22050;
  return sb16;
}

class HostOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  void Resize(unsigned short columns, unsigned short rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  std::string Drawn() {
    std::string got;
    char buffer[65536];
    for (pollfd p{master_, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  void Type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  int master_ = -1, slave_ = -1;
  Machine machine_{TestConfig()};
};

// Virtual time stands still here, so the wall clock is always due and no
// retrace waits.
TEST_F(HostOnPty, KeysTypedReachTheBiosAtTheNextRetrace) {
  TtySession tty(slave_, slave_);
  TerminalHost host(tty, ColourMode::kTrueColour);
  Type("\x1b[Bq\r");
  host.OnRetrace(machine_);
  EXPECT_EQ(machine_.keyboard().Pop(), keys::kDown);
  EXPECT_EQ(machine_.keyboard().Pop(), keys::ForCharacter('q'));
  EXPECT_EQ(machine_.keyboard().Pop(), keys::kEnter);
  EXPECT_TRUE(machine_.keyboard().empty());
}

TEST_F(HostOnPty, FastForwardKeyNeverReachesTheProgram) {
  TtySession tty(slave_, slave_);
  TerminalHost host(tty, ColourMode::kTrueColour);
  Type("\x1b[20~q\x1b[20~");
  host.OnRetrace(machine_);
  EXPECT_EQ(machine_.keyboard().Pop(), keys::ForCharacter('q'));
  EXPECT_TRUE(machine_.keyboard().empty());
}

// The fast-forward key's rate: ten virtual seconds to a wall second while
// it is on, one to one before and after, with no jump at either change.
TEST(WallPace, FastForwardRunsVirtualTimeTenTimesAsFast) {
  using namespace std::chrono_literals;
  const WallPace::Clock::time_point t0{};
  const std::uint64_t second = kTimerInputHz;
  WallPace pace;
  pace.Anchor(t0, 0);
  EXPECT_EQ(pace.Due(2 * second), t0 + 2s);

  pace.SetSpeed(kFastForwardSpeed, t0 + 2s, 2 * second);
  EXPECT_EQ(kFastForwardSpeed, 10);
  EXPECT_EQ(pace.Due(2 * second), t0 + 2s);
  EXPECT_EQ(pace.Due(12 * second), t0 + 3s);
  EXPECT_EQ(pace.Due(32 * second), t0 + 5s);

  // Let go after 30 virtual seconds, which took 3 wall seconds.
  pace.SetSpeed(1, t0 + 5s, 32 * second);
  EXPECT_EQ(pace.Due(33 * second), t0 + 6s);

  // Hours of reading from one anchor neither overflow nor drift.
  pace.Anchor(t0, 0);
  EXPECT_EQ(pace.Due(10 * 3600 * second), t0 + 10h);
}

TEST_F(HostOnPty, DrawsEverythingOnceThenOnlyWhatChanged) {
  TtySession tty(slave_, slave_);
  TerminalHost host(tty, ColourMode::kTrueColour);
  Drawn();
  host.OnRetrace(machine_);
  const std::string first = Drawn();
  EXPECT_TRUE(first.starts_with("\x1b[0m\x1b[2J\x1b[H\x1b[38;2;170;170;170;48;2;0;0;0m")) << first.substr(0, 40);

  host.OnRetrace(machine_);
  EXPECT_EQ(Drawn(), "");

  // The letter into text memory at row 2, column 5: one move, one byte,
  // and the cursor back home where the BIOS left it after power-on.
  machine_.memory().Write8(0xB800, static_cast<std::uint16_t>((2 * 80 + 5) * 2), static_cast<std::uint8_t>('Z'));
  host.OnRetrace(machine_);
  EXPECT_EQ(Drawn(), "\x1b[3;6HZ\x1b[H");
}

TEST_F(HostOnPty, SmallTerminalGetsTheMessageAndThePictureComesBack) {
  Resize(60, 20);
  TtySession tty(slave_, slave_);
  TerminalHost host(tty, ColourMode::kTrueColour);
  host.OnRetrace(machine_);
  EXPECT_NE(Drawn().find("This one is 60x20."), std::string::npos);
  host.OnRetrace(machine_);
  EXPECT_EQ(Drawn(), "");

  Resize(100, 31);
  std::raise(SIGWINCH);
  host.OnRetrace(machine_);
  // Centred: three rows and ten columns in.
  EXPECT_TRUE(Drawn().starts_with("\x1b[0m\x1b[2J\x1b[4;11H"));
}

TEST(HostAudioFill, RingThenSilence) {
  AudioRing ring(4096);
  const std::vector<std::uint8_t> samples(100, 0x11);
  ring.Write(samples);
  std::vector<std::uint8_t> out(256);
  FillFromRing(ring, 1, 1000 + out.size(), 1000 + out.size(), 0x80, out);
  EXPECT_EQ(out[99], 0x11);
  EXPECT_EQ(out[100], 0x80);
  EXPECT_EQ(out[255], 0x80);
  EXPECT_EQ(ring.available(), 0u);
}

TEST(HostAudioFill, SkipsTheOldestBeyondTheLatencyBound) {
  AudioRing ring(1 << 16);
  std::vector<std::uint8_t> samples(10000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i / 4);
  ring.Write(samples);
  std::vector<std::uint8_t> out(500);
  // With 1000 bytes allowed to stay queued after the read, the rest goes first.
  FillFromRing(ring, 4, 1000 + out.size(), 1000 + out.size(), 0, out);
  // 8500 bytes skipped in whole frames of 4: out starts at frame 2125.
  EXPECT_EQ(out[0], static_cast<std::uint8_t>(2125));
  EXPECT_EQ(ring.available(), 1000u);
}

// SDL's dummy driver answers like a device and plays nothing.
TEST(HostAudio, OpensWhileACardIsStartedAndClosesWhenItStops) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Machine machine(TestConfig());
  HostAudio audio;
  audio.Follow(machine.kit());
  EXPECT_FALSE(audio.open());

  SoundConfig none;
  none.card_type = static_cast<std::uint8_t>(CardType::kNone);
  none.rate_hz = 22050;
  ASSERT_EQ(machine.kit().StartSoundSystem(none), 0);
  audio.Follow(machine.kit());
  EXPECT_FALSE(audio.open());  // "none" plays nothing
  machine.kit().StopSoundSystem();

  SoundConfig sb16 = none;
  sb16.card_type = static_cast<std::uint8_t>(CardType::kSoundBlaster16);
  ASSERT_EQ(machine.kit().StartSoundSystem(sb16), 0);
  audio.Follow(machine.kit());
  EXPECT_TRUE(audio.open());
  machine.kit().StopSoundSystem();
  audio.Follow(machine.kit());
  EXPECT_FALSE(audio.open());
}

// Fast-forwarding, the card's sound is let go and the device waits; it
// plays again once the ring has refilled.
TEST(HostAudio, SkipsTheSoundWhileFastForwarding) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Machine machine(TestConfig());
  HostAudio audio;
  ASSERT_EQ(machine.kit().StartSoundSystem(Sb16()), 0);
  // Fast-forwarding from before the card starts: nothing plays either.
  audio.Skip(true);
  audio.Follow(machine.kit());
  ASSERT_TRUE(audio.open());
  std::vector<std::uint8_t> sound(2 * audio.target_bytes(), 0x40);
  machine.kit().output().Write(sound);
  audio.Follow(machine.kit());
  EXPECT_FALSE(audio.playing());
  audio.Skip(false);
  machine.kit().output().Write(sound);
  audio.Follow(machine.kit());
  ASSERT_TRUE(audio.playing());

  audio.Skip(true);
  machine.kit().output().Write(sound);
  audio.Follow(machine.kit());
  EXPECT_FALSE(audio.playing());
  EXPECT_EQ(machine.kit().output().available(), 0u);

  audio.Skip(false);
  machine.kit().output().Write(sound);
  audio.Follow(machine.kit());
  EXPECT_TRUE(audio.playing());
  machine.kit().StopSoundSystem();
  audio.Follow(machine.kit());
}

// No sound system: the reason is there to say, once.
TEST(HostAudio, SaysWhyThereIsNoSoundOnce) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Machine machine(TestConfig());
  HostAudio audio;
  ASSERT_EQ(machine.kit().StartSoundSystem(Sb16()), 0);
  audio.Follow(machine.kit());
  EXPECT_FALSE(audio.open());
  EXPECT_TRUE(audio.TakeFailure().starts_with("no sound: ")) << audio.failure();
  audio.Follow(machine.kit());
  EXPECT_EQ(audio.TakeFailure(), "");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace obelisk::terminal
