// The voice levels of VoiceStatusTable, traced player tick by player tick
// against libopenmpt's own position.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/kit/kit_fixture.h"

namespace obelisk {
namespace {

using kit_testing::Event;
using kit_testing::Square;
using kit_testing::TestModule;

constexpr std::uint32_t kRate = 8000;

// Frames of one player tick at `tempo`: rate x 2.5 / tempo, rounded down.
std::size_t TickFrames(int tempo, std::uint32_t rate = kRate) {
  return rate * 5 / (2 * static_cast<std::size_t>(tempo));
}

std::string TraceLine(const KitMusic& music, const VoiceStatusTable& table, std::size_t tracks) {
  std::string line = "o" + std::to_string(music.order()) + " r" + std::to_string(music.row());
  for (std::size_t t = 0; t < tracks; ++t) line += " " + std::to_string(table.level(t));
  return line;
}

// Renders one tick at a time and notes the position and levels after it.
std::vector<std::string> Trace(KitMusic& music, const VoiceStatusTable& table, std::size_t tracks, int ticks,
                               int tempo) {
  std::vector<std::string> lines;
  std::vector<float> buffer(2 * TickFrames(tempo));
  for (int i = 0; i < ticks; ++i) {
    music.Render(buffer);
    lines.push_back(TraceLine(music, table, tracks));
  }
  return lines;
}

TEST(KitLevels, FollowRowsBreaksAndJumpsTickByTick) {
  TestModule m(2, 3, 125);
  const std::uint8_t quiet = m.AddInstrument(Square(4000), 40);
  const std::uint8_t loud = m.AddInstrument(Square(4000), 50);
  m.AddPattern({
      {{0, 49, quiet, {}, {}}, {1, 49, quiet, 64, {}}},  // the event's volume wins over the default
      {},
      {{0, {}, {}, 10, {}}, {1, 49, loud, {}, {}}},  // a volume alone gives no level
      {{0, {}, {}, {}, std::pair{0x0D, 0x00}}},        // pattern break
  });
  m.AddPattern({
      {{0, 49, loud, 70, {}}},                     // volumes above 64 count as 64
      {{1, {}, {}, {}, std::pair{0x0B, 0x00}}},  // jump back to the first order
  });
  m.SetOrders({0, 1});

  VoiceStatusTable table;
  auto music = KitMusic::Open(m.record, kRate, false, table);
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(table.track_count(), 2);
  const std::vector<std::string> expected = {
      "o0 r0 40 64", "o0 r0 38 62", "o0 r0 36 60",  // a row's first tick sets, the others take 2
      "o0 r1 36 60", "o0 r1 34 58", "o0 r1 32 56",  // a row without instruments changes nothing
      "o0 r2 32 50", "o0 r2 30 48", "o0 r2 28 46",  //
      "o0 r3 28 46", "o0 r3 26 44", "o0 r3 24 42",  //
      "o1 r0 64 42", "o1 r0 62 40", "o1 r0 60 38",  // the break lands on the next order
      "o1 r1 60 38", "o1 r1 58 36", "o1 r1 56 34",  //
      "o0 r0 40 64", "o0 r0 38 62",                 // the jump goes back to the start
  };
  EXPECT_EQ(Trace(*music, table, 2, 20, 125), expected);
  EXPECT_EQ(music->ticks(), 20u);
}

TEST(KitLevels, ASeekGoesOnFromTheRowItLandsOn) {
  // Speed 3 at tempo 125: 20 ms ticks, 60 ms rows, 3.84 s a pattern.
  TestModule m(1, 3, 125);
  const std::uint8_t quiet = m.AddInstrument(Square(4000), 40);
  m.AddPattern({{{0, 49, quiet, {}, {}}}});
  m.AddPattern({{}, {}, {{0, 49, quiet, 20, {}}}});
  m.SetOrders({0, 1});

  VoiceStatusTable table;
  auto music = KitMusic::Open(m.record, kRate, false, table);
  ASSERT_NE(music, nullptr);
  Trace(*music, table, 1, 10, 125);

  music->SeekSeconds(3.84 + 0.12);  // order 1, row 2
  EXPECT_NEAR(music->position_seconds(), 3.96, 0.01);
  EXPECT_EQ(Trace(*music, table, 1, 2, 125), (std::vector<std::string>{"o1 r2 20", "o1 r2 18"}));

  music->SeekSeconds(-5);  // before the start is the start
  EXPECT_EQ(Trace(*music, table, 1, 1, 125), std::vector<std::string>{"o0 r0 40"});
  EXPECT_FALSE(music->ended());
}

TEST(KitLevels, StopAtZero) {
  TestModule m(1, 6, 125);
  const std::uint8_t inst = m.AddInstrument(Square(4000), 5);
  m.AddPattern({{{0, 49, inst, {}, {}}}});
  m.SetOrders({0});
  VoiceStatusTable table;
  auto music = KitMusic::Open(m.record, kRate, false, table);
  ASSERT_NE(music, nullptr);
  const std::vector<std::string> expected = {"o0 r0 5", "o0 r0 3", "o0 r0 1", "o0 r0 0",
                                             "o0 r0 0", "o0 r0 0", "o0 r1 0"};
  EXPECT_EQ(Trace(*music, table, 1, 7, 125), expected);
}

// A tempo or speed command changes the length of the tick it is on; the
// kit must still find every tick's start, whatever slices it renders in,
// and at rates where a tick is no whole number of frames (11025 Hz at
// tempo 80: 344.53, of which libopenmpt plays 344).
TEST(KitLevels, KeepInStepThroughTempoAndSpeedChanges) {
  for (const std::uint32_t rate : {8000u, 11025u}) {
    SCOPED_TRACE(rate);
    TestModule m(1, 2, 125);
    const std::uint8_t inst = m.AddInstrument(Square(4000), 64);
    m.AddPattern({
        {{0, 49, inst, {}, std::pair{0x0F, 0x50}}},  // tempo 80 from this tick on
        {},
        {{0, {}, {}, {}, std::pair{0x0F, 0x04}}},  // 4 ticks a row
        {},
    });
    m.SetOrders({0});
    VoiceStatusTable table;
    auto music = KitMusic::Open(m.record, rate, false, table);
    ASSERT_NE(music, nullptr);

    auto render = [&music](std::size_t frames) {
      std::vector<float> slice(2 * 77);  // a slice length that divides nothing
      for (; frames >= 77; frames -= 77) music->Render(slice);
      std::vector<float> rest(2 * frames);
      music->Render(rest);
    };
    // Rows 0 and 1 take 2 ticks each, rows 2 and 3 take 4, all at tempo 80.
    const std::size_t tick = TickFrames(80, rate);
    render(12 * tick);
    EXPECT_EQ(music->ticks(), 12u);
    EXPECT_EQ(music->row(), 3);
    EXPECT_EQ(table.level(0), 64 - 2 * 8);  // 11 ticks since row 0, 3 of them starting rows
    render(1);
    EXPECT_EQ(music->row(), 4);
    // A tick length off by one frame would lose a tick within these.
    render(400 * tick - 1);
    EXPECT_EQ(music->ticks(), 412u);
  }
}

// A pattern delay repeats its row without starting it again.
TEST(KitLevels, PatternDelayIsOneRow) {
  TestModule m(1, 2, 125);
  const std::uint8_t inst = m.AddInstrument(Square(4000), 30);
  m.AddPattern({{{0, 49, inst, {}, std::pair{0x0E, 0xE1}}}, {}});
  m.SetOrders({0});
  VoiceStatusTable table;
  auto music = KitMusic::Open(m.record, kRate, false, table);
  ASSERT_NE(music, nullptr);
  const std::vector<std::string> expected = {"o0 r0 30", "o0 r0 28", "o0 r0 26", "o0 r0 24", "o0 r1 24"};
  EXPECT_EQ(Trace(*music, table, 1, 5, 125), expected);
}

// Through the kit: PlayMusic clears the table and sets the track count,
// the levels move with PollSound, and StopMusic freezes them.
TEST(KitLevels, MoveWithPollsAndFreezeAtStop) {
  Machine machine(kit_testing::TestConfig());
  SoundKit& kit = machine.kit();
  ASSERT_EQ(kit.StartSoundSystem(kit_testing::CardConfig(CardType::kSoundBlaster16, kRate)), 0);
  TestModule m(4, 6, 125);
  const std::uint8_t inst = m.AddInstrument(Square(4000), 48);
  m.AddPattern({{{2, 49, inst, {}, {}}}});
  m.SetOrders({0});
  ASSERT_EQ(kit.PlayMusic(m.record), 0);
  EXPECT_EQ(kit.GetVoiceStatusTable().track_count(), 4);
  EXPECT_EQ(kit.GetVoiceStatusTable().level(2), 0);

  kit_testing::PollFor(machine, 3);  // 171 frames: the first tick of 160 and the start of the next
  EXPECT_EQ(kit.GetVoiceStatusTable().level(2), 46);
  kit.StopMusic();
  const VoiceStatusTable frozen = kit.GetVoiceStatusTable();
  kit_testing::PollFor(machine, 140);
  EXPECT_EQ(kit.GetVoiceStatusTable().bytes, frozen.bytes);
}

}  // namespace
}  // namespace obelisk
