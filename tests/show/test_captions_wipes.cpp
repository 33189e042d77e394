// Typed captions: where they end and how many frames they take; the
// column wipes: their order, their result, and their pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "show/screen_effects.h"
#include "tests/show/fixture.h"

namespace obelisk::show::testing {
namespace {

enum class From { kLeft, kRight };

TEST(TypedCaptionTest, EndsCentredOneStepAFrame) {
  struct Case {
    std::string caption;
    From from;
    int first, last;  // the columns it ends in
    int blank;        // the cell it wiped last
    int frames;
  };
  const Case cases[] = {
      {"what was once a dominant name in ascii", From::kLeft, 21, 58, 20, 58},
      {"a leader in the ascii e-mag scene", From::kRight, 24, 56, 57, 56},
      // Odd lengths are centred on column 40, even ones on the line between
      // columns 39 and 40.
      {"abc", From::kLeft, 39, 41, 38, 41},
      {"abcd", From::kLeft, 38, 41, 37, 41},
      {"abc", From::kRight, 39, 41, 42, 41},
      {"abcd", From::kRight, 38, 41, 42, 42},
      {"brought to you by the makers of lantern and granite", From::kRight, 15, 65, 66, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    IssueCopy issue;
    Machine machine(TestConfig(issue));
    ShowFixture fixture(machine);
    ScriptHost host;
    int frames = 0;
    RunWith(machine, host, [&](Machine& m) {
      // Whatever the row held before, a step writes only caption cells and
      // one blank.
      for (int column = 1; column <= 80; ++column) {
        m.vga().text()[static_cast<std::size_t>((12 * 80 + column - 1) * 2)] = '#';
      }
      m.console().TextColor(1);
      fixture.state->Caption = c.caption;
      fixture.state->CaptionRow = 13;
      host.on_retrace = [&frames](Machine&) { ++frames; };
      if (c.from == From::kLeft) {
        TypeCaptionFromLeft(m, *fixture.state);
      } else {
        TypeCaptionFromRight(m, *fixture.state);
      }
      // The last step wrote as its retrace began; let that retrace end.
      m.Advance(TicksFromMs(1));
      host.on_retrace = nullptr;
    });
    EXPECT_EQ(ScreenText(machine, c.first, 13, c.last - c.first + 1), c.caption);
    EXPECT_EQ(CharacterAt(machine, c.blank, 13), ' ');
    EXPECT_EQ(AttributeAt(machine, c.first, 13) & 0x0F, 1);
    EXPECT_EQ(frames, c.frames);
    if (c.from == From::kRight) {
      EXPECT_EQ(CharacterAt(machine, 80, 13), '#');
    }
  }
}

// The cells of an image that differ from the screen it goes over everywhere.
ScreenBuffer Picture() {
  ScreenBuffer image;
  for (std::size_t i = 0; i < image.size(); i += 2) {
    image[i] = static_cast<std::uint8_t>('A' + (i / 2) % 26);
    image[i + 1] = static_cast<std::uint8_t>(0x10 + (i / 2) % 7);
  }
  return image;
}

// Which column each revealed cell belongs to, in the order they turned to
// the image's, sampled every millisecond.
std::vector<int> RevealOrder(Machine& m, const ScreenBuffer& image) {
  std::vector<int> order;
  for (int column = 1; column <= 80; ++column) {
    bool whole = true;
    bool none = true;
    for (int row = 1; row <= 25; ++row) {
      const auto at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2);
      const bool same = m.vga().text()[at] == image[at] && m.vga().text()[at + 1] == image[at + 1];
      whole = whole && same;
      none = none && !same;
    }
    EXPECT_TRUE(whole || none) << "column " << column << " half revealed";
    if (whole) order.push_back(column);
  }
  return order;
}

TEST(WipeInTest, ColumnByColumnFromEitherSide) {
  for (const std::uint8_t from_right : {std::uint8_t{1}, std::uint8_t{0}}) {
    SCOPED_TRACE(from_right ? "from the right" : "from the left");
    IssueCopy issue;
    Machine machine(TestConfig(issue));
    ScriptHost host;
    const ScreenBuffer image = Picture();
    std::vector<int> revealed;  // columns in the order they came
    RunWith(machine, host, [&](Machine& m) {
      std::fill(m.vga().text().begin(), m.vga().text().begin() + 4000, 0xFF);
      EventQueue::Id next{};
      std::function<void()> sample = [&] {
        for (int column : RevealOrder(m, image)) {
          if (std::find(revealed.begin(), revealed.end(), column) == revealed.end()) revealed.push_back(column);
        }
        next = m.Schedule(m.Now() + TicksFromMs(1), sample);
      };
      const Ticks start = m.Now();
      next = m.Schedule(start + TicksFromMs(1), sample);
      ScreenBuffer caller = image;
      WipeIn(m, caller, from_right, 15);
      EXPECT_EQ(caller, image);
      // 80 waits of 15 ms.
      EXPECT_NEAR(SecondsFromTicks(m.Now() - start), 1.2, 0.001);
      m.Cancel(next);
      for (int column : RevealOrder(m, image)) {
        if (std::find(revealed.begin(), revealed.end(), column) == revealed.end()) revealed.push_back(column);
      }
    });
    std::vector<int> expected;
    for (int i = 0; i < 80; ++i) expected.push_back(from_right ? 80 - i : 1 + i);
    EXPECT_EQ(revealed, expected);
    EXPECT_EQ(Screen(machine), std::string(image.begin(), image.end()));
  }
}

TEST(WipeInTest, NoDelayRevealsAtOnce) {
  IssueCopy issue;
  Machine machine(TestConfig(issue));
  ScriptHost host;
  const ScreenBuffer image = Picture();
  RunWith(machine, host, [&](Machine& m) {
    const Ticks start = m.Now();
    WipeIn(m, image, 1, 0);
    EXPECT_EQ(m.Now(), start);
    ScreenBuffer blank = image;
    BlankImage(blank);
    EXPECT_EQ(blank, ScreenBuffer{});
  });
  EXPECT_EQ(Screen(machine), std::string(image.begin(), image.end()));
}

}  // namespace
}  // namespace obelisk::show::testing
