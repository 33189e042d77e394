// The display-controller effects as a monitor shows them: frames taken at
// a retrace in the middle of the wobble and of the scroll, rendered, and
// compared pixel row by pixel row with renders of the pages they show. The
// images are left in the build directory for a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/frame.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "tests/video/fixture.h"
#include "video/display_effects.h"
#include "video/timing.h"

namespace obelisk::video {
namespace {

using testing::TestConfig;

constexpr int kTextWidthPx = 720;
constexpr int kTextHeightPx = 400;
constexpr std::uint16_t kPageBytes = 4000;

// Takes one frame at the first retrace where `when` holds.
class SnapHost : public Host {
 public:
  explicit SnapHost(std::function<bool(Machine&)> when) : when_(std::move(when)) {}
  void OnRetrace(Machine& m) override {
    if (!frame && when_(m)) frame = std::make_unique<Frame>(m.vga().Snapshot());
  }
  std::unique_ptr<Frame> frame;

 private:
  std::function<bool(Machine&)> when_;
};

// A page of 25 labelled rows in its own colours, at byte `offset` of text
// memory: every row differs from every other row of every page.
void FillPage(Machine& m, std::uint16_t offset, const char* label, std::uint8_t background) {
  for (int row = 0; row < 25; ++row) {
    char line[96];
    std::snprintf(line, sizeof line, " %s row %02d %-60s", label, row + 1,
                  std::string(static_cast<std::size_t>(row + 1), '\xDB').c_str());
    for (int column = 0; column < 80; ++column) {
      const auto cell = static_cast<std::uint16_t>(offset + (row * 80 + column) * 2);
      m.memory().Write8(0xB800, cell, static_cast<std::uint8_t>(line[column]));
      const auto foreground = static_cast<std::uint8_t>(9 + (row % 7));
      m.memory().Write8(0xB800, static_cast<std::uint16_t>(cell + 1),
                        static_cast<std::uint8_t>(background << 4 | foreground));
    }
  }
}

struct Rig {
  Rig() : machine(TestConfig()), timing(machine), effects(machine, timing) {
    timing.DelayMs(0);
    machine.vga().set_crtc(0x0A, 0x20);  // no cursor in the pictures
  }
  Machine machine;
  Timing timing;
  DisplayEffects effects;
};

// `frame` as the display shows it with start address `start`, no preset
// row scan and no split.
Image RenderPage(const Frame& frame, std::uint16_t start) {
  auto page = std::make_unique<Frame>(frame);
  page->start_address = start;
  page->preset_row_scan = 0;
  page->line_compare = 0x3FF;
  Image image;
  RenderFrame(*page, image);
  return image;
}

bool SameRow(const Image& a, int row_a, const Image& b, int row_b) {
  const std::size_t bytes = static_cast<std::size_t>(kTextWidthPx) * 3;
  return std::equal(a.rgb.begin() + static_cast<std::ptrdiff_t>(row_a * bytes),
                    a.rgb.begin() + static_cast<std::ptrdiff_t>((row_a + 1) * bytes),
                    b.rgb.begin() + static_cast<std::ptrdiff_t>(row_b * bytes));
}

void Keep(const Image& image, const std::string& name) {
  std::string error;
  EXPECT_TRUE(WritePng(image, std::string(OBELISK_TEST_OUTPUT_DIR) + "/" + name, &error)) << error;
}

TEST(RenderedEffects, MidWobbleTheIncomingPictureFillsTheScreenAboveTheSplit) {
  Rig rig;
  FillPage(rig.machine, 0, "the screen on show", 1);
  FillPage(rig.machine, 2 * kPageBytes, "the picture at byte 8000", 4);
  SnapHost host([](Machine& m) {
    return m.vga().StartAddress() == 4000 && m.vga().LineCompare() >= 150 && m.vga().LineCompare() <= 250;
  });
  rig.machine.SetHost(&host);
  rig.effects.SplitScreenWobble();
  rig.machine.SetHost(nullptr);
  ASSERT_NE(host.frame, nullptr);

  Image shown;
  RenderFrame(*host.frame, shown);
  ASSERT_EQ(shown.width, kTextWidthPx);
  ASSERT_EQ(shown.height, kTextHeightPx);
  Keep(shown, "wobble_mid.png");
  const Image incoming = RenderPage(*host.frame, 4000);
  const Image leaving = RenderPage(*host.frame, 0);
  // Scan lines 0 to the line compare come from the start address; the
  // screen on show starts again from its top on the line after.
  const int split = host.frame->line_compare;
  for (int y = 0; y < kTextHeightPx; ++y) {
    if (y <= split) {
      EXPECT_TRUE(SameRow(shown, y, incoming, y)) << "scan line " << y;
    } else {
      EXPECT_TRUE(SameRow(shown, y, leaving, y - split - 1)) << "scan line " << y;
    }
  }
}

TEST(RenderedEffects, MidScrollTheViewMovesByScanLines) {
  Rig rig;
  FillPage(rig.machine, 0, "the article", 1);
  FillPage(rig.machine, kPageBytes, "the rows after the first screen", 2);
  // A view line that is not a whole row: 140 = 8 rows and 12 scan lines.
  SnapHost host([](Machine& m) {
    return m.vga().StartAddress() == 8 * 80 && m.vga().PresetRowScan() == 12;
  });
  rig.machine.SetHost(&host);
  rig.effects.ScrollViewDown();
  rig.machine.SetHost(nullptr);
  ASSERT_NE(host.frame, nullptr);

  Image shown;
  RenderFrame(*host.frame, shown);
  Keep(shown, "scroll_mid.png");
  // The two pages stacked: scan lines 0-399 and 400-799.
  const Image first = RenderPage(*host.frame, 0);
  const Image second = RenderPage(*host.frame, kPageBytes / 2);
  constexpr int kView = 140;
  for (int y = 0; y < kTextHeightPx; ++y) {
    const int line = y + kView;
    const bool same = line < kTextHeightPx ? SameRow(shown, y, first, line)
                                           : SameRow(shown, y, second, line - kTextHeightPx);
    EXPECT_TRUE(same) << "scan line " << y;
  }
}

}  // namespace
}  // namespace obelisk::video
