// Where the picture goes in the window, and how it is enlarged.
#include <gtest/gtest.h>

#include "frontends/window/scaler.h"
#include "frontends/window/screen.h"
#include "frontends/window/window_host.h"

namespace obelisk::window::testing {
namespace {

TEST(Placement, WholeMultiplesOfTheMonitorSizeCentredElseLetterboxed) {
  struct Case {
    int output_w, output_h, picture_w;
    PixelRect expected;
  };
  const Case cases[] = {
      {720, 540, 720, {0, 0, 720, 540}},          // text mode at 1
      {1024, 768, 720, {152, 114, 720, 540}},     // 1 fits, 2 does not: black around
      {1440, 1080, 720, {0, 0, 1440, 1080}},
      {1920, 1080, 720, {240, 0, 1440, 1080}},    // a wide screen: bars left and right
      {1440, 2000, 720, {0, 460, 1440, 1080}},    // a tall window: bars above and below
      {2160, 1620, 720, {0, 0, 2160, 1620}},
      {640, 480, 720, {0, 0, 640, 480}},          // too small for 1: the largest 4:3 that fits
      {800, 400, 720, {133, 0, 533, 400}},
      {640, 480, 640, {0, 0, 640, 480}},          // mode 100h at 1
      {1280, 1000, 640, {0, 20, 1280, 960}},
      {1, 1, 720, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.output_w << "x" << c.output_h << " for " << c.picture_w);
    EXPECT_EQ(PlacePicture(c.output_w, c.output_h, c.picture_w), c.expected);
  }
}

TEST(Placement, HardEdgedEnlargementReachesThePlaceThenShrinksALittle) {
  struct Case {
    PixelRect place;
    int picture_w, picture_h;
    Prescale expected;
  };
  const Case cases[] = {
      {{0, 0, 720, 540}, 720, 400, {1, 2}},     // 400 lines to 540: 800, then down
      {{0, 0, 1440, 1080}, 720, 400, {2, 3}},
      {{0, 0, 2160, 1620}, 720, 400, {3, 5}},
      {{0, 0, 640, 480}, 640, 400, {1, 2}},
      {{0, 0, 533, 400}, 720, 400, {1, 1}},     // smaller than the picture: smooth step only
      {{0, 0, 720, 400}, 720, 400, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.place.w << "x" << c.place.h);
    EXPECT_EQ(PrescaleFor(c.place, c.picture_w, c.picture_h), c.expected);
  }
}

// A picture of horizontal stripes one source row high, grey levels 0, 60,
// 120, ...: every output pixel must be a stripe's own grey or, at an edge
// between two stripes, a mix of those two alone.
Image Stripes(int width, int height) {
  Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x) image.rgb[static_cast<std::size_t>(y) * width * 3 + x] = static_cast<std::uint8_t>(y * 60);
  }
  return image;
}

TEST(ProcessorScaling, WholeMultiplesCopyAndEdgesMixOnlyNeighbours) {
  const Image picture = Stripes(4, 4);
  struct Case {
    int place_w, place_h;
    int mixed_rows;  // output rows that mix two stripes: one an edge at most
  };
  for (const Case& c : {Case{8, 8, 0}, Case{12, 12, 0}, Case{4, 5, 3}, Case{8, 11, 3}, Case{4, 7, 3}, Case{3, 3, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.place_w << "x" << c.place_h);
    PictureScaler scaler;
    scaler.Configure(4, 4, c.place_w, c.place_h);
    std::vector<std::uint32_t> out;
    const PictureScaler::Rows rows = scaler.Draw(picture, 0, 3, out);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, c.place_h - 1);
    int mixed = 0, previous = -1;
    bool previous_mixed = false;
    for (int y = 0; y < c.place_h; ++y) {
      const std::uint32_t grey = out[static_cast<std::size_t>(y) * c.place_w] & 0xFF;
      for (int x = 0; x < c.place_w; ++x) EXPECT_EQ(out[static_cast<std::size_t>(y) * c.place_w + x], grey * 0x010101u);
      EXPECT_GE(static_cast<int>(grey), previous);  // top to bottom, never back
      previous = static_cast<int>(grey);
      const bool is_mixed = grey % 60 != 0;
      mixed += is_mixed;
      // Enlarged twice or more, each stripe keeps a row of its own.
      if (c.place_h >= 8) {
        EXPECT_FALSE(is_mixed && previous_mixed) << y;
      }
      previous_mixed = is_mixed;
    }
    EXPECT_EQ(mixed, c.mixed_rows);
    // Whole multiples: every stripe exactly place_h / 4 rows high.
    if (c.place_h % 4 == 0) {
      for (int y = 0; y < c.place_h; ++y) EXPECT_EQ(out[static_cast<std::size_t>(y) * c.place_w] & 0xFF, static_cast<std::uint32_t>(y / (c.place_h / 4) * 60));
    }
  }
}

TEST(ProcessorScaling, RedrawsOnlyTheRowsAChangeReaches) {
  Image picture = Stripes(720, 400);
  PictureScaler scaler;
  scaler.Configure(720, 400, 720, 540);
  std::vector<std::uint32_t> out;
  scaler.Draw(picture, 0, 399, out);
  const std::vector<std::uint32_t> before = out;

  // One cell row of text (16 scan lines) changes: about 22 of 540 rows.
  for (int y = 160; y < 176; ++y) picture.rgb[static_cast<std::size_t>(y) * 720 * 3] = 255;
  const PictureScaler::Rows rows = scaler.Draw(picture, 160, 175, out);
  EXPECT_LE(rows.first, 160 * 540 / 400);
  EXPECT_GE(rows.last, 176 * 540 / 400 - 1);
  EXPECT_LE(rows.last - rows.first + 1, 24);
  for (int y = 0; y < 540; ++y) {
    const bool changed = out[static_cast<std::size_t>(y) * 720] != before[static_cast<std::size_t>(y) * 720];
    EXPECT_EQ(changed, y >= rows.first && y <= rows.last) << y;
  }
}

TEST(Placement, ScreenshotName) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  EXPECT_EQ(ScreenshotName(t), "obelisk-20260307-090503.png");
}

}  // namespace
}  // namespace obelisk::window::testing
