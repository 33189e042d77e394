// Where the picture goes in the window, and how it is enlarged.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "frontends/headless/snapshot.h"
#include "frontends/window/scaler.h"
#include "frontends/window/screen.h"
#include "frontends/window/window_host.h"

namespace obelisk::window::testing {
namespace {

TEST(Placement, SharpWholeMultiplesWhenTheyNearlyFillElseTheLargest4To3) {
  struct Case {
    int output_w, output_h, picture_w;
    PixelRect expected;
  };
  const Case cases[] = {
      {720, 540, 720, {0, 0, 720, 540}},          // text mode at 1
      {1440, 1080, 720, {0, 0, 1440, 1080}},
      {1920, 1080, 720, {240, 0, 1440, 1080}},    // a wide screen: bars left and right
      {1440, 2000, 720, {0, 460, 1440, 1080}},    // a tall window: bars above and below
      {2160, 1620, 720, {0, 0, 2160, 1620}},
      {1500, 1120, 720, {30, 20, 1440, 1080}},    // 2 covers 93 % of 1493 x 1120: kept sharp
      {1200, 900, 720, {0, 0, 1200, 900}},        // 1 would cover 36 %: scaled to fit
      {1024, 768, 720, {0, 0, 1024, 768}},
      {1600, 1200, 720, {0, 0, 1600, 1200}},      // 2 covers 81 %
      {2560, 1440, 720, {320, 0, 1920, 1440}},
      {640, 480, 720, {0, 0, 640, 480}},          // too small for 1: the largest 4:3 that fits
      {800, 400, 720, {133, 0, 533, 400}},
      {640, 480, 640, {0, 0, 640, 480}},          // mode 100h at 1
      {1280, 1000, 640, {0, 20, 1280, 960}},
      {1300, 1000, 640, {10, 20, 1280, 960}},     // 2 covers 97 % of 1300 x 975
      {1, 1, 720, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.output_w << "x" << c.output_h << " for " << c.picture_w);
    EXPECT_EQ(PlacePicture(c.output_w, c.output_h, c.picture_w), c.expected);
  }
}

TEST(Placement, OpensAtTheLargestWholeMultipleTheDesktopHolds) {
  struct Case {
    int usable_w, usable_h, expected;
  };
  for (const Case& c : {Case{1920, 1053, 1}, Case{1920, 1170, 2}, Case{2560, 1400, 2}, Case{3840, 2120, 3},
                        Case{5120, 2840, 5}, Case{1366, 740, 1}, Case{640, 480, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.usable_w << "x" << c.usable_h);
    EXPECT_EQ(OpeningMultiple(c.usable_w, c.usable_h), c.expected);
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
  EXPECT_EQ(ScreenshotName(t, true), "obelisk-20260307-090503-4x3.png");
}

TEST(Screenshots, GoWhereTheDesktopKeepsPictures) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::map<std::string, std::string> files;
    std::string expected;
  };
  const std::string kDirs = "/home/r/.config/user-dirs.dirs";
  const Case cases[] = {
      {"the environment first", {{"HOME", "/home/r"}, {"XDG_PICTURES_DIR", "/data/pics/"}},
       {{kDirs, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}}, "/data/pics/obelisk"},
      {"user-dirs.dirs, $HOME expanded",
       {{"HOME", "/home/r"}},
       {{kDirs, "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
       "/home/r/Bilder/obelisk"},
      {"an absolute path there", {{"HOME", "/home/r"}}, {{kDirs, "XDG_PICTURES_DIR=\"/srv/shots\"\n"}}, "/srv/shots/obelisk"},
      {"XDG_CONFIG_HOME says where the file is", {{"HOME", "/home/r"}, {"XDG_CONFIG_HOME", "/etc/r"}},
       {{"/etc/r/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/P\"\n"}}, "/home/r/P/obelisk"},
      {"set to the home folder: turned off", {{"HOME", "/home/r"}}, {{kDirs, "XDG_PICTURES_DIR=\"$HOME/\"\n"}}, "."},
      {"no file", {{"HOME", "/home/r"}}, {}, "."},
      {"a relative path is not taken", {{"XDG_PICTURES_DIR", "pics"}}, {}, "."},
      {"no home, no file", {}, {}, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = ScreenshotFolder(
        [&](const char* name) -> std::optional<std::string> {
          const auto found = c.env.find(name);
          if (found == c.env.end()) return std::nullopt;
          return found->second;
        },
        [&](const std::string& path) -> std::optional<std::string> {
          const auto found = c.files.find(path);
          if (found == c.files.end()) return std::nullopt;
          return found->second;
        });
    EXPECT_EQ(folder, c.expected);
  }
}

// The picture as shown is 4:3 at 960 x 720 in both modes, its dots' edges
// hard: rows of alternate black and white scan lines come out as pure black
// or white rows but for the edges the last smooth step mixes.
TEST(Screenshots, ThePictureAsShownIs4To3AndSharp) {
  for (const int width : {720, 640}) {
    SCOPED_TRACE(width);
    Image picture{width, 400, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 400 * 3)};
    for (int y = 0; y < 400; y += 2) {
      std::fill_n(picture.rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3, width * 3, std::uint8_t{255});
    }
    const Image shown = ShownPicture(picture);
    ASSERT_EQ(shown.width, kShownScreenshotWidth);
    ASSERT_EQ(shown.height, kShownScreenshotHeight);
    EXPECT_EQ(shown.width * 3, shown.height * 4);
    int pure = 0;
    for (int y = 0; y < shown.height; ++y) {
      const std::uint8_t grey = shown.rgb[static_cast<std::size_t>(y) * shown.width * 3];
      pure += grey == 0 || grey == 255;
    }
    EXPECT_GE(pure, shown.height / 2);
  }
}

// Ctrl+Shift+C copies what a snapshot's .txt holds: the 25 visible rows,
// 80 characters each, code page 437 as Unicode in UTF-8.
TEST(CopyText, TheVisibleRowsAsUtf8) {
  headless::VisibleCells cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ';
  const std::uint8_t row1[] = {0xC9, 0xCD, 'o', 'b', 0xFA, 0x00, 0xBB};
  for (std::size_t i = 0; i < std::size(row1); ++i) cells[i * 2] = row1[i];
  cells[(24 * 80 + 79) * 2] = 0xB0;
  const std::string text = headless::ScreenText(cells);
  const std::string blank(80, ' ');
  std::string expected = "\u2554\u2550ob\u00B7 \u2557" + std::string(73, ' ') + "\n";
  for (int row = 2; row <= 24; ++row) expected += blank + "\n";
  expected += std::string(79, ' ') + "\u2591\n";
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace obelisk::window::testing
