// The plain mode walked with the same keys headless and in a real window
// (SDL's offscreen display unless SDL_VIDEODRIVER says otherwise): at each
// step the pictures the window presents while the program waits are the
// headless snapshots of that step pixel for pixel. Drawn by the graphics
// card, the picture is read back through the renderer at scale 1; drawn
// by the processor, the window's pixels are read and must be the snapshot
// placed and enlarged. The screens blink (the cursor every 8 frames,
// blinking characters every 16), so each side takes every picture of a
// whole blink cycle and the two sets must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontends/headless/headless.h"
#include "frontends/window/run_window.h"
#include "frontends/window/scaler.h"
#include "reader/startup.h"
#include "tests/render/png_read.h"
#include "tests/window/sdl_keys.h"

namespace obelisk::window::testing {
namespace {

namespace fs = std::filesystem;
using obelisk::testing::ReadPng;

struct Step {
  const char* window_key;    // typed into the window; "" for nothing
  const char* headless_key;  // the same key in the script; "" when it never reaches the program
  const char* name;
};

const Step kWalk[] = {
    {"", "", "menu"},
    {"Alt+Enter", "", "menu-after-alt-enter"},  // Enter would open the section
    {"Down", "Down", "menu-articles"},
    {"Enter", "Enter", "articles"},
    {"Down", "Down", "articles-2"},
    {"Enter", "Enter", "article"},
    {"PgDn", "PgDn", "article-page-down"},
    {"End", "End", "article-end"},
    {"Esc", "Esc", "articles-again"},
    {"Esc", "Esc", "menu-again"},
    {"Alt+Enter", "", "menu-windowed"},
    {"F12", "", "menu-screenshot"},
    {"Shift+F12", "", "menu-shown-screenshot"},
};
constexpr std::size_t kSteps = std::size(kWalk);

// Snapshots 7 frames apart (100 ms) over 35 frames meet every phase of the
// 32-frame blink cycle; the window watches 40 frames.
constexpr int kSnapsPerStep = 6;
constexpr std::uint64_t kWatchFrames = 40;

bool Same(const Image& a, const Image& b) { return a.width == b.width && a.height == b.height && a.rgb == b.rgb; }

void AddDistinct(std::vector<Image>& set, Image image) {
  for (const Image& known : set) {
    if (Same(known, image)) return;
  }
  set.push_back(std::move(image));
}

std::size_t DifferingPixels(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return static_cast<std::size_t>(a.width) * a.height;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  return n;
}

MachineConfig WalkConfig() {
  MachineConfig config;
  config.issue_dir = fs::path(OBELISK_SOURCE_DIR) / "issue";
  config.boot_time = CivilTime{2026, 3, 7, 21, 30, 0};
  config.audio_device = false;
  config.command_tail = " /b";
  return config;
}

// Plays the steps from the window's idle points: at each it watches the
// pictures of a blink cycle, then types the next step's key.
class Walker : public WindowProbe {
 public:
  void Presented(Screen& screen) override {
    if (watching_) Take(screen);
  }

  void Idle(Machine& machine, Screen& screen) override {
    if (step_ >= kSteps) return;
    if (!watching_) {
      watching_ = true;
      watch_until_ = machine.FrameNumber() + kWatchFrames;
      Take(screen);
      return;
    }
    if (machine.FrameNumber() < watch_until_) return;
    watching_ = false;
    if (++step_ == kSteps) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      return;
    }
    const auto events = EventsForKey(kWalk[step_].window_key);
    ASSERT_TRUE(events) << kWalk[step_].window_key;
    for (SDL_Event event : *events) SDL_PushEvent(&event);
  }

  std::vector<Image> pictures[kSteps];
  std::string failure;

 private:
  void Take(Screen& screen) {
    Image image;
    const bool read = screen.on_graphics_card() ? screen.ReadPicture(image, failure) : screen.ReadWindow(image, failure);
    if (read) AddDistinct(pictures[step_], std::move(image));
  }

  std::size_t step_ = 0;
  bool watching_ = false;
  std::uint64_t watch_until_ = 0;
};

// What the processor's drawing puts in a window of `like`'s size for a
// picture: black bars around the picture placed and enlarged.
Image InWindow(const Image& picture, const Image& like) {
  const PixelRect place = PlacePicture(like.width, like.height, picture.width);
  PictureScaler scaler;
  scaler.Configure(picture.width, picture.height, place.w, place.h);
  std::vector<std::uint32_t> canvas;
  scaler.Draw(picture, 0, picture.height - 1, canvas);
  Image window{like.width, like.height, std::vector<std::uint8_t>(like.rgb.size(), 0)};
  for (int y = 0; y < place.h; ++y) {
    for (int x = 0; x < place.w; ++x) {
      const std::uint32_t pixel = canvas[static_cast<std::size_t>(y) * place.w + x];
      std::uint8_t* to = &window.rgb[(static_cast<std::size_t>(place.y + y) * window.width + place.x + x) * 3];
      to[0] = static_cast<std::uint8_t>(pixel >> 16);
      to[1] = static_cast<std::uint8_t>(pixel >> 8);
      to[2] = static_cast<std::uint8_t>(pixel);
    }
  }
  return window;
}

class WindowWalk : public ::testing::Test {
 protected:
  // Headless: the keys, and snapshots over a blink cycle at every step.
  void WalkHeadless(const fs::path& out) {
    std::ostringstream script;
    for (const Step& step : kWalk) {
      if (*step.headless_key) script << "key " << step.headless_key << "\n";
      script << "idle\n";
      for (int i = 0; i < kSnapsPerStep; ++i) {
        script << "snap " << (out / step.name).string() << "-" << i << "\nwait 100ms\n";
      }
    }
    const fs::path script_path = out / "walk.script";
    std::ofstream(script_path) << script.str();
    HostOptions options;
    options.dir = WalkConfig().issue_dir.string();
    options.script = script_path.string();
    std::ostringstream err;
    ASSERT_EQ(headless::RunProgram(options, WalkConfig(), reader::MagazineMain, err), 124) << err.str();
    for (std::size_t s = 0; s < kSteps; ++s) {
      for (int i = 0; i < kSnapsPerStep; ++i) {
        Image image;
        ASSERT_TRUE(ReadPng((out / kWalk[s].name).string() + "-" + std::to_string(i) + ".png", image));
        AddDistinct(headless_[s], std::move(image));
      }
    }
  }

  // The walk headless and then in a window drawn by `drawing`, from a
  // folder of its own (per video driver too, as the same walk runs on a
  // virtual X display beside) so that the screenshots land there, in the
  // pictures folder it names.
  void WalkInWindow(Drawing drawing, const std::string& folder) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const fs::path out = fs::path(OBELISK_TEST_OUTPUT_DIR) / "walk" / (folder + "-" + std::getenv("SDL_VIDEODRIVER"));
    fs::remove_all(out);
    fs::create_directories(out);
    WalkHeadless(out);
    if (HasFatalFailure()) return;
    const fs::path cwd = fs::current_path();
    fs::current_path(out);
    setenv("XDG_PICTURES_DIR", out.c_str(), 1);
    Walker walker;
    std::ostringstream err;
    const int code = RunProgram(HostOptions{}, WalkConfig(), reader::MagazineMain, err, &walker, drawing);
    fs::current_path(cwd);
    ASSERT_EQ(code, 0) << "closing the window ends the program with 0\n" << err.str();
    ASSERT_EQ(walker.failure, "");

    for (std::size_t s = 0; s < kSteps; ++s) {
      SCOPED_TRACE(kWalk[s].name);
      ASSERT_FALSE(headless_[s].empty());
      const std::vector<Image>& window = walker.pictures[s];
      ASSERT_FALSE(window.empty());
      auto expected = [&](const Image& headless, const Image& seen) {
        return drawing == Drawing::kProcessor ? InWindow(headless, seen) : headless;
      };
      for (std::size_t w = 0; w < window.size(); ++w) {
        bool found = false;
        std::size_t nearest = SIZE_MAX;
        for (const Image& h : headless_[s]) {
          const Image want = expected(h, window[w]);
          found |= Same(window[w], want);
          nearest = std::min(nearest, DifferingPixels(window[w], want));
        }
        if (!found) WritePng(window[w], (out / kWalk[s].name).string() + "-window-" + std::to_string(w) + ".png");
        EXPECT_TRUE(found) << "window picture " << w << " is no headless snapshot (" << nearest
                           << " pixels differ from the nearest); written to " << out;
      }
      for (const Image& h : headless_[s]) {
        bool found = false;
        for (const Image& w : window) found |= Same(w, expected(h, w));
        EXPECT_TRUE(found) << "a headless snapshot the window never showed";
      }
    }

    // F12 wrote the picture of its step dot for dot, Shift+F12 the same
    // as shown, into the pictures folder's own folder.
    std::vector<fs::path> screenshots;
    for (const auto& entry : fs::directory_iterator(out / "obelisk")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("obelisk-") && name.ends_with(".png")) screenshots.push_back(entry.path());
    }
    std::sort(screenshots.begin(), screenshots.end(), [](const fs::path& a, const fs::path& b) {
      return a.filename().string().ends_with("-4x3.png") < b.filename().string().ends_with("-4x3.png");
    });
    ASSERT_EQ(screenshots.size(), 2u) << err.str();
    ASSERT_TRUE(screenshots[1].filename().string().ends_with("-4x3.png"));
    for (const fs::path& screenshot : screenshots) EXPECT_NE(err.str().find("wrote " + screenshot.string()), std::string::npos) << err.str();
    Image shot, shown;
    ASSERT_TRUE(ReadPng(screenshots[0].string(), shot));
    ASSERT_TRUE(ReadPng(screenshots[1].string(), shown));
    bool found = false, found_shown = false;
    for (const Image& h : headless_[kSteps - 2]) found |= Same(h, shot);
    for (const Image& h : headless_[kSteps - 1]) found_shown |= Same(ShownPicture(h), shown);
    EXPECT_TRUE(found) << "the screenshot is not the picture of its step";
    EXPECT_TRUE(found_shown) << "the picture as shown is not that of its step enlarged";
  }

  std::vector<Image> headless_[kSteps];
};

TEST_F(WindowWalk, GraphicsCardShowsTheHeadlessPictures) { WalkInWindow(Drawing::kGraphicsCard, "card"); }

TEST_F(WindowWalk, ProcessorShowsTheHeadlessPicturesPlacedAndEnlarged) {
  WalkInWindow(Drawing::kProcessor, "processor");
}

}  // namespace
}  // namespace obelisk::window::testing
