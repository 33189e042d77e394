// Where the picture goes in the window, and how it is enlarged.
#include <gtest/gtest.h>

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
