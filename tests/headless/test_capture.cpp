// The capture's settings as the options give them, and the sharp
// enlargement of the picture.
#include <gtest/gtest.h>

#include "frontends/headless/capture.h"
#include "frontends/headless/picture_scaler.h"

namespace obelisk::headless {
namespace {

HostOptions CaptureOptions(const char* file, const char* size, const char* fps, const char* seconds) {
  HostOptions options;
  options.capture = file;
  options.capture_size = size;
  options.capture_fps = fps;
  options.capture_seconds = seconds;
  return options;
}

TEST(CaptureSettings, FromTheOptions) {
  struct Case {
    const char* file;
    const char* size;
    const char* fps;
    const char* seconds;
    CaptureFormat format;
    int width, height;
    std::uint32_t fps_num, fps_den;
    Ticks limit;
  };
  const Case cases[] = {
      // The display's own rate, 25175000 / (800 x 449), is the default.
      {"a.mkv", "", "", "", CaptureFormat::kMkv, 720, 400, 125875, 1796, 0},
      {"a.MKV", "native", "70", "", CaptureFormat::kMkv, 720, 400, 125875, 1796, 0},
      {"a.mp4", "", "30", "60", CaptureFormat::kMp4, 1440, 1080, 30, 1, 60ull * kTimerInputHz},
      {"a.mp4", "native", "25", "2.5", CaptureFormat::kMp4, 720, 400, 25, 1, kTimerInputHz * 5 / 2},
      {"a.webm", "4:3", "60", "", CaptureFormat::kWebm, 960, 720, 60, 1, 0},
      {"a.gif", "", "", "10", CaptureFormat::kGif, 720, 400, 35, 1, 10ull * kTimerInputHz},
      {"dir/a.gif", "321x99", "70.086", "", CaptureFormat::kGif, 321, 99, 125875, 1796, 0},
  };
  for (const Case& c : cases) {
    const HostOptions options = CaptureOptions(c.file, c.size, c.fps, c.seconds);
    CaptureSettings s;
    std::string error;
    ASSERT_TRUE(ParseCaptureSettings(options, s, &error)) << c.file << " " << error;
    EXPECT_EQ(s.format, c.format) << c.file;
    EXPECT_EQ(s.width_px, c.width) << c.file << " " << c.size;
    EXPECT_EQ(s.height_px, c.height) << c.file << " " << c.size;
    EXPECT_EQ(s.fps_num, c.fps_num) << c.file << " " << c.fps;
    EXPECT_EQ(s.fps_den, c.fps_den) << c.file << " " << c.fps;
    EXPECT_EQ(s.limit, c.limit) << c.file << " " << c.seconds;
  }
}

TEST(CaptureSettings, RefusesWhatItCannotMake) {
  struct Case {
    const char* file;
    const char* size;
    const char* fps;
    const char* seconds;
    const char* reason;
  };
  const Case cases[] = {
      {"a.avi", "", "", "", "must end in .mkv, .mp4, .webm or .gif"},
      {"mkv", "", "", "", "must end in"},
      {"a.mkv", "huge", "", "", "--capture-size"},
      {"a.mkv", "8x8", "", "", "--capture-size"},
      {"a.mkv", "720x", "", "", "--capture-size"},
      {"a.mp4", "721x400", "", "", "even"},
      {"a.mkv", "", "50", "", "--capture-fps"},
      {"a.mkv", "", "", "0", "--capture-seconds"},
      {"a.mkv", "", "", "-3", "--capture-seconds"},
      {"a.mkv", "", "", "1.2.3", "--capture-seconds"},
      {"", "native", "", "", "need --capture"},
  };
  for (const Case& c : cases) {
    const HostOptions options = CaptureOptions(c.file, c.size, c.fps, c.seconds);
    CaptureSettings s;
    std::string error;
    EXPECT_FALSE(ParseCaptureSettings(options, s, &error)) << c.file << " " << c.size << c.fps << c.seconds;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A picture whose top half is one colour and bottom half another, with a
// one-pixel column of a third colour at x = 1.
Image TwoBands(int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      const std::uint8_t v = x == 1 ? 100 : (y < h / 2 ? 0 : 200);
      p[0] = p[1] = p[2] = v;
    }
  }
  return img;
}

TEST(PictureScaler, WholeMultiplesKeepHardEdgesAndSeamsMixOnlyTwoPixels) {
  PictureScaler scaler;
  std::vector<std::uint8_t> out;
  const Image src = TwoBands(720, 400);

  scaler.Scale(src, 720, 400, out);
  EXPECT_EQ(out, src.rgb);

  // Twice across and down: each source pixel becomes a hard 2x2 block.
  scaler.Scale(src, 1440, 800, out);
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1440; ++x) {
      ASSERT_EQ(out[(static_cast<std::size_t>(y) * 1440 + x) * 3], src.rgb[(static_cast<std::size_t>(y / 2) * 720 + x / 2) * 3])
          << x << "," << y;
    }
  }

  // 400 lines to 1080: a row is either one source row or, where a seam
  // between two rows falls inside it, a mix of those two; the band edge
  // is at most one mixed row.
  scaler.Scale(src, 1440, 1080, out);
  int mixed_rows = 0;
  for (int y = 0; y < 1080; ++y) {
    const std::uint8_t v = out[(static_cast<std::size_t>(y) * 1440 + 10) * 3];
    if (v != 0 && v != 200) ++mixed_rows;
    EXPECT_EQ(v, y < 539 ? 0 : (y > 540 ? 200 : v)) << y;
    EXPECT_EQ(out[(static_cast<std::size_t>(y) * 1440 + 2) * 3], 100) << y;  // source column 1
  }
  EXPECT_LE(mixed_rows, 1);
}

}  // namespace
}  // namespace obelisk::headless

namespace obelisk::headless {
namespace {

TEST(PlaneScaler, CopiesWholeMultiplesAndAveragesWhatItShrinks) {
  const std::vector<std::uint8_t> in = {0, 100, 200, 50};  // 4 x 1
  PlaneScaler scaler;
  std::vector<std::uint8_t> out(8);
  scaler.Scale(in.data(), 4, 1, out.data(), 8, 1);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 100, 100, 200, 200, 50, 50}));
  out.assign(2, 0);
  scaler.Scale(in.data(), 4, 1, out.data(), 2, 1);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{50, 125}));
  // Three into two: the middle sample is shared half and half.
  out.assign(2, 0);
  scaler.Scale(in.data(), 3, 1, out.data(), 2, 1);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{33, 167}));  // (0*2+100)/3, (100+200*2)/3
}

TEST(YuvPictureScaler, GreysKeepTheirLevelAndColoursTheirSign) {
  Image img;
  img.width = 4;
  img.height = 2;
  img.rgb = {0, 0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0,  //
             0, 0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0};
  YuvPictureScaler scaler;
  std::vector<std::uint8_t> out;
  scaler.Scale(img, 4, 2, true, out);
  ASSERT_EQ(out.size(), 8u + 2 + 2);
  // Limited range: black at 16, white at 235; red's luma 0.2126 of it.
  EXPECT_EQ(out[0], 16);
  EXPECT_EQ(out[1], 235);
  EXPECT_EQ(out[2], 63);
  EXPECT_EQ(out[8], 128);   // Cb of black and white together: no colour
  EXPECT_EQ(out[10], 128);  // Cr likewise
  EXPECT_LT(out[9], 128);   // red: Cb below the middle
  EXPECT_EQ(out[11], 240);  // and Cr at the top of its range
}

}  // namespace
}  // namespace obelisk::headless
