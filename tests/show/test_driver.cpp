// The show-mode driver through the whole program on the issue's own files:
// the sound start-up and its failures, the setup on a first start, the
// intro's end state, the main loop's ways out, an article and back,
// Ctrl-Break, and the exit's music fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/frame.h"
#include "reader/art/catalogue.h"
#include "show/show_mode.h"
#include "show/tick_handler.h"
#include "tests/show/fixture.h"

namespace obelisk::show::testing {
namespace {

using reader::ScreenCells;
using reader::ScreenName;

std::string Glyph(Machine& m, std::uint8_t code) {
  const auto& plane = m.vga().font_plane();
  return std::string(plane.begin() + code * 32, plane.begin() + code * 32 + 16);
}
const std::string kVuGlyph(VuGlyph.begin(), VuGlyph.end());

// What must hold once the program has ended, however: nothing of the sound
// runs, and the vectors it took are back.
struct Vectors {
  InterruptVector timer, user_tick;
};
Vectors VectorsOf(Machine& m) { return {m.GetVector(0x08), m.GetVector(0x1C)}; }
void ExpectSoundGone(Machine& m, const Vectors& before) {
  EXPECT_FALSE(m.kit().started());
  EXPECT_EQ(m.kit().music(), nullptr);
  EXPECT_TRUE(m.GetVector(0x08) == before.timer);
  EXPECT_TRUE(m.GetVector(0x1C) == before.user_tick);
}

TEST(SoundStartTest, FailuresLeaveOneCentredLine) {
  struct Case {
    const char* what;
    bool audio_device;
    std::string config;
    const char* missing;
    std::string message;
    int column;
  };
  const Case cases[] = {
      {"no audio device for a Sound Blaster 16", false, CardConfig(CardType::kSoundBlaster16), nullptr,
       "Error Initializing the Sound System.", 23},
      {"WOOSH.WAV missing", true, SilentConfig(), "WOOSH.WAV", "File not found.", 34},
      {"Crash.WAV missing", true, SilentConfig(), "Crash.WAV", "File not found.", 34},
      {"the module missing", true, SilentConfig(), "OBK-01.DSM", "File not found.", 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IssueCopy issue(c.config);
    if (c.missing) issue.Remove(c.missing);
    Machine machine(TestConfig(issue, c.audio_device));
    const Vectors before = VectorsOf(machine);
    ScriptHost host;
    EXPECT_EQ(RunMagazine(machine, host), 0);
    EXPECT_EQ(host.key_waits(), 0);
    std::string expected(4000, '\0');
    for (std::size_t i = 0; i < c.message.size(); ++i) {
      expected[(static_cast<std::size_t>(c.column) - 1 + i) * 2] = c.message[i];
      expected[(static_cast<std::size_t>(c.column) - 1 + i) * 2 + 1] = 0x07;
    }
    EXPECT_EQ(Screen(machine), expected) << ScreenText(machine, 1, 1, 80);
    EXPECT_EQ(Cursor(machine), (CursorPosition{1, 8}));
    EXPECT_TRUE(CursorVisible(machine));
    ExpectSoundGone(machine, before);
  }
}

// A card type the setup never writes starts no card: the whole show runs
// silently, as with "none", and needs no audio device.
TEST(SoundStartTest, CardAboveFiveRunsTheShowSilently) {
  IssueCopy issue(std::string("\x09\0\x20\x02\x05\x01\x44\xAC", 8));
  Machine machine(TestConfig(issue, false));
  const Vectors before = VectorsOf(machine);
  ScriptHost host;
  host.Then([](Machine& m) {
        EXPECT_EQ(ScreenText(m, 62, 11, 13), ". ..intro.. .");
        EXPECT_EQ(m.kit().card(), CardType::kNone);
        EXPECT_NE(m.kit().music(), nullptr);
        EXPECT_GT(m.kit().frames_rendered(), 0u);
        std::vector<std::uint8_t> out(m.kit().output().available());
        out.resize(m.kit().output().Read(out));
        EXPECT_FALSE(out.empty());
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0x80; }));
      })
      .Press(keys::kEsc);
  EXPECT_EQ(RunMagazine(machine, host), 0);
  EXPECT_EQ(Screen(machine), Cells(ScreenCells(ScreenName::ShowScreen6)));
  ExpectSoundGone(machine, before);
}

TEST(SoundStartTest, FirstStartRunsTheSetupAndWritesSoundCfg) {
  IssueCopy issue(std::nullopt);
  Machine machine(TestConfig(issue));
  ScriptHost host;
  host.Then([](Machine& m) { EXPECT_EQ(ScreenText(m, 27, 15, 24), "          None          "); })
      .Press(keys::kEnter)
      .Then([](Machine& m) { EXPECT_EQ(ScreenText(m, 62, 11, 13), ". ..intro.. ."); })
      .Press(keys::kEsc);
  EXPECT_EQ(RunMagazine(machine, host), 0);
  EXPECT_EQ(host.key_waits(), 2);
  EXPECT_EQ(issue.Read("SOUND.CFG"), std::string("\x00\x00\x20\x02\x05\x01\x44\xAC", 8));
}

// The calibrated wait has one length on every start. On a later start
// (SOUND.CFG there, no setup) the first wait would otherwise come after the
// 140 Hz timer service is installed, whose BIOS ticks fall 7 or 8 of its
// periods apart, and calibrate a short or long millisecond.
TEST(ShowTimingTest, WaitsKeepTheirLengthOnEveryStart) {
  constexpr std::uint16_t kFadeStepMs = 25;
  struct Lengths {
    double wobble_ms, fade_ms;
  };
  const auto measure = [](bool first_start) {
    IssueCopy issue(first_start ? std::nullopt : std::optional<std::string>(SilentConfig()));
    Machine machine(TestConfig(issue));
    ShowFixture show(machine);
    ScriptHost host;
    if (first_start) host.Press(keys::kEnter);
    Lengths lengths{};
    const auto ms_since = [&machine](Ticks from) { return SecondsFromTicks(machine.Now() - from) * 1000; };
    RunWith(machine, host, [&](Machine& m) {
      show.StartSound(m);
      PrepareShowScreen(m, *show.state);
      Ticks from = m.Now();
      show.state->effects.SplitScreenWobble();
      lengths.wobble_ms = ms_since(from);
      from = m.Now();
      show.state->palette.FadeOut(kFadeStepMs);
      lengths.fade_ms = ms_since(from);
    });
    return lengths;
  };
  const Lengths first = measure(true);
  const Lengths later = measure(false);
  // 400 frames of 5 ms, 64 levels of 25 ms, to 1 %: the port writes and
  // the timer service's interrupts add a little.
  EXPECT_NEAR(first.wobble_ms, 2000, 20);
  EXPECT_NEAR(first.fade_ms, 64 * kFadeStepMs, 16);
  EXPECT_NEAR(later.wobble_ms, first.wobble_ms, 2);
  EXPECT_NEAR(later.fade_ms, first.fade_ms, 2);
}

// Esc on the main menu: after the intro the menu is up with its meters and
// the music playing; then the wobble, the exit screen and the sound gone.
TEST(ShowWalkTest, EscOnTheMenuEndsWithTheExitScreen) {
  IssueCopy issue;
  Machine machine(TestConfig(issue));
  const Vectors before = VectorsOf(machine);
  ScriptHost host;
  bool wobbled = false;
  host.Then([&](Machine& m) {
        EXPECT_EQ(ScreenText(m, 62, 11, 13), ". ..intro.. .");
        EXPECT_NE(m.kit().music(), nullptr);
        EXPECT_EQ(m.kit().music_volume(), 255);
        EXPECT_EQ(Glyph(m, 228), kVuGlyph);
        // The intro leaves the menu's inks, entry 3 teal and entry 5 black.
        EXPECT_EQ(m.vga().dac(2), (DacColour{0, 32, 0}));
        EXPECT_EQ(m.vga().dac(3), (DacColour{0, 38, 38}));
        EXPECT_EQ(m.vga().dac(4), (DacColour{32, 0, 0}));
        EXPECT_EQ(m.vga().dac(5), (DacColour{0, 0, 0}));
        EXPECT_FALSE(m.GetVector(0x08) == before.timer);
      })
      .Pause(2000)
      .Then([&](Machine& m) {
        // The meters: character 228 in colour 1, some of it lit by now.
        int lit = 0;
        for (int row = 15; row <= 16; ++row) {
          for (int column = 16; column <= 62; ++column) {
            // Only the meters' own cells: the backdrop between them is art.
            if ((column > 34 && column < 44) || CharacterAt(m, column, row) != 228) continue;
            ++lit;
            EXPECT_EQ(AttributeAt(m, column, row), 0x01);
          }
        }
        EXPECT_GT(lit, 0);
        const DacColour entry1 = m.vga().dac(1);
        EXPECT_TRUE(entry1 == (DacColour{0, 0, 32}) || entry1 == (DacColour{0, 0, 45}));
        host.on_retrace = [&wobbled](Machine& mm) { wobbled = wobbled || mm.vga().StartAddress() == 4000; };
      })
      .Press(keys::kEsc);
  EXPECT_EQ(RunMagazine(machine, host), 0);
  EXPECT_TRUE(wobbled);
  EXPECT_EQ(Screen(machine), Cells(ScreenCells(ScreenName::ShowScreen6)));
  EXPECT_EQ(Cursor(machine), (CursorPosition{1, 24}));
  EXPECT_TRUE(CursorVisible(machine));
  ExpectSoundGone(machine, before);
}

// The hidden prompt into the block game and back, with and without the
// VESA extension: mode 100h drawn by teletype, or the text-mode fallback.
// Either way the menu comes back with its cursor hidden.
TEST(ShowWalkTest, HiddenGameOnBothVideoPaths) {
  const auto shown = [](Machine& m, int column, int row, int length) {
    const auto cells = m.vga().Snapshot().VisibleCells();
    std::string text;
    for (int k = 0; k < length; ++k) text += static_cast<char>(cells[static_cast<std::size_t>((row - 1) * 80 + column - 1 + k) * 2]);
    return text;
  };
  for (const bool vesa : {true, false}) {
    SCOPED_TRACE(vesa ? "VESA mode 100h" : "no VESA extension");
    IssueCopy issue;
    MachineConfig config = TestConfig(issue);
    config.vesa = vesa;
    Machine machine(config);
    ScriptHost host;
    host.Then([](Machine& m) { EXPECT_FALSE(CursorVisible(m)); })
        .Press(keys::kTab)
        .Text("thistle")
        // Esc waits in the buffer: the game ends at its first look for a key.
        .Type({keys::kEnter, keys::kEsc})
        .Then([&](Machine& m) {
          EXPECT_EQ(m.vga().graphics(), vesa);
          EXPECT_EQ(shown(m, 22, 9, 4), "lvl:");
          EXPECT_EQ(shown(m, 21, 14, 11), "next stone:");
          EXPECT_EQ(shown(m, 27, 11, 1), "0");
          EXPECT_EQ(shown(m, 34, 5, 1), "\xDB") << "the well's frame";
        })
        .Char('x')
        .Then([&](Machine& m) {
          EXPECT_FALSE(m.vga().graphics());
          EXPECT_EQ(ScreenText(m, 62, 11, 13), ". ..intro.. .");
          EXPECT_FALSE(CursorVisible(m));
          EXPECT_EQ(Glyph(m, 228), kVuGlyph) << "the meters' bar after the game's mode set";
        })
        .Press(keys::kEsc);
    EXPECT_EQ(RunMagazine(machine, host), 0);
    EXPECT_EQ(Screen(machine), Cells(ScreenCells(ScreenName::ShowScreen6)));
  }
}

// "leave" wipes the list backdrop in from the left before the exit; Esc goes
// straight to it.
TEST(ShowWalkTest, LeaveWipesTheListBackdropFirst) {
  struct Case {
    const char* what;
    std::vector<Keystroke> keys;
    bool list_backdrop;
  };
  for (const Case& c : {Case{"leave", {keys::kUp, keys::kEnter}, true}, Case{"Esc", {keys::kEsc}, false}}) {
    SCOPED_TRACE(c.what);
    IssueCopy issue;
    Machine machine(TestConfig(issue));
    ScriptHost host;
    const std::string list = Cells(ScreenCells(ScreenName::ShowScreen5));
    bool list_seen = false;
    int wipe_frames = 0;  // frames showing part of the list and black elsewhere
    host.Then([&](Machine&) {
      host.on_retrace = [&](Machine& m) {
        const std::string screen = Screen(m);
        list_seen = list_seen || screen == list;
        std::vector<bool> revealed;
        for (int column = 0; column < 80; ++column) {
          bool from_list = true, black = true;
          for (int row = 0; row < 25; ++row) {
            const auto at = static_cast<std::size_t>((row * 80 + column) * 2);
            from_list = from_list && screen.compare(at, 2, list, at, 2) == 0;
            black = black && screen[at] == 0 && screen[at + 1] == 0;
          }
          if (!from_list && !black) return;
          revealed.push_back(from_list);
        }
        if (revealed.front() && !revealed.back()) {
          ++wipe_frames;
          // The list comes in from the left: the columns revealed are a run
          // from column 1.
          EXPECT_TRUE(std::is_sorted(revealed.begin(), revealed.end(), std::greater<>()));
        }
      };
    });
    for (Keystroke k : c.keys) host.Press(k);
    EXPECT_EQ(RunMagazine(machine, host), 0);
    EXPECT_EQ(list_seen, c.list_backdrop);
    EXPECT_EQ(wipe_frames > 0, c.list_backdrop);
    EXPECT_EQ(Screen(machine), Cells(ScreenCells(ScreenName::ShowScreen6)));
  }
}

// The intro reads no keys: an Esc typed during it ends the show as soon as
// the menu has come in.
TEST(ShowWalkTest, EscTypedDuringTheIntroActsOnTheMenu) {
  IssueCopy issue;
  Machine machine(TestConfig(issue));
  ScriptHost host;
  bool menu_seen = false;
  const std::string menu_top = Cells(ScreenCells(ScreenName::ShowScreen4)).substr(0, 160);
  host.on_retrace = [&](Machine& m) {
    menu_seen = menu_seen || (ScreenText(m, 62, 11, 13) == ". ..intro.. ." && Screen(m).substr(0, 160) == menu_top);
  };
  machine.bios().PressKey(keys::kEsc);
  EXPECT_EQ(RunMagazine(machine, host), 0);
  EXPECT_EQ(host.key_waits(), 0);
  EXPECT_TRUE(menu_seen);
  // The intro alone runs about 25 seconds.
  EXPECT_GT(SecondsFromTicks(machine.Now()), 25.0);
  EXPECT_EQ(Screen(machine), Cells(ScreenCells(ScreenName::ShowScreen6)));
}

// intro section, entry 2, back to the list with entry 2 highlighted, back
// to the menu with a new wipe and the bar glyph loaded again.
TEST(ShowWalkTest, ArticleAndBack) {
  IssueCopy issue;
  Machine machine(TestConfig(issue));
  ScriptHost host;
  host.Press(keys::kEnter)
      .Then([](Machine& m) {
        EXPECT_EQ(ScreenText(m, 30, 7, 4), "((01");
        EXPECT_EQ(ScreenText(m, 30, 5, 24), std::string(24, ' '));
      })
      .Press(keys::kDown)
      .Press(keys::kEnter)
      .Then([](Machine& m) {
        // The viewer's page indicator starts at line 17.
        EXPECT_EQ(ScreenText(m, 1, 7, 3), "017");
        EXPECT_EQ(m.vga().StartAddress(), 0);
      })
      .Press(keys::kEsc)
      .Then([](Machine& m) {
        EXPECT_EQ(ScreenText(m, 30, 7, 4), "((02");
        EXPECT_EQ(m.vga().StartAddress(), 0);
        EXPECT_EQ(m.vga().PresetRowScan(), 0);
        // The article's text mode set brought the standard font back.
        EXPECT_NE(Glyph(m, 228), kVuGlyph);
      })
      .Press(keys::kEsc)
      .Then([](Machine& m) {
        EXPECT_EQ(ScreenText(m, 62, 11, 13), ". ..intro.. .");
        EXPECT_EQ(Glyph(m, 228), kVuGlyph);
      })
      .Press(keys::kEsc);
  EXPECT_EQ(RunMagazine(machine, host), 0);
  EXPECT_EQ(host.key_waits(), 6);
}

// Ctrl-Break ends the program with 255 wherever it comes, and the sound is
// left stopped.
TEST(ShowWalkTest, CtrlBreakLeavesTheSoundStopped) {
  struct Case {
    const char* where;
    std::vector<Keystroke> keys_before;
  };
  for (const Case& c : {Case{"on the menu", {}}, Case{"in the list", {keys::kEnter}}}) {
    SCOPED_TRACE(c.where);
    IssueCopy issue;
    Machine machine(TestConfig(issue));
    const Vectors before = VectorsOf(machine);
    ScriptHost host;
    for (Keystroke k : c.keys_before) host.Press(k);
    host.Pause(1000).Then([](Machine& m) { m.bios().PressCtrlBreak(); });
    EXPECT_EQ(RunMagazine(machine, host), 255);
    ExpectSoundGone(machine, before);
  }
}

// The exit's music fade: SetMusicVolume from Volume down to 0, one call
// every 15 ms, before the sound stops.
TEST(ShowExitTest, MusicFadesFromVolumeToZero) {
  for (const std::int16_t volume : {std::int16_t{255}, std::int16_t{100}, std::int16_t{0}}) {
    SCOPED_TRACE(volume);
    IssueCopy issue;
    Machine machine(TestConfig(issue));
    ShowFixture fixture(machine);
    ScriptHost host;
    std::vector<int> volumes;
    Ticks first_call = 0, stopped = 0;
    RunWith(machine, host, [&](Machine& m) {
      fixture.StartSound(m);
      m.kit().PlayMusic(*fixture.state->MusicModule);
      fixture.state->Volume = volume;
      // A value the fade never sets, so its first call shows.
      m.kit().SetMusicVolume(7);
      int last = 7;
      EventQueue::Id next{};
      std::function<void()> sample = [&] {
        if (!m.kit().started()) {
          if (stopped == 0) stopped = m.Now();
        } else if (m.kit().music_volume() != last) {
          last = m.kit().music_volume();
          if (volumes.empty()) first_call = m.Now();
          volumes.push_back(last);
        }
        next = m.Schedule(m.Now() + TicksFromMs(1), sample);
      };
      next = m.Schedule(m.Now() + TicksFromMs(1), sample);
      RunShowExit(m, *fixture.state);
      m.Advance(TicksFromMs(2));
      m.Cancel(next);
    });
    std::vector<int> expected;
    for (int v = volume; v >= 0; --v) expected.push_back(v);
    EXPECT_EQ(volumes, expected);
    EXPECT_EQ(fixture.state->Volume, 0);
    EXPECT_NEAR(SecondsFromTicks(stopped - first_call) * 1000, (volume + 1) * 15.0, 2.0);
    EXPECT_FALSE(machine.kit().started());
  }
}

}  // namespace
}  // namespace obelisk::show::testing
