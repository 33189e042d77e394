// The desktop window and what it shows: the renderer's picture at a VGA
// monitor's 4:3 aspect, enlarged by whole multiples with hard pixel edges.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "frontends/window/scaler.h"
#include "platform/render.h"

namespace obelisk::window {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A hash of each row of `image`, for Screen::Show.
void HashRows(const Image& image, std::vector<std::uint64_t>& hashes);

// The size a picture `picture_width` dots wide takes on a 4:3 monitor
// with every dot kept: 720 x 540 for text mode, 640 x 480 for mode 100h.
PixelRect MonitorSize(int picture_width);

// How many times 720 x 540 the window opens at on a desktop whose usable
// part (panels left out) is `usable_w` x `usable_h`: the largest whole
// multiple that fits with the window's frame and title bar around it, 1 at
// least.
inline constexpr int kFrameAllowance = 16, kTitleAllowance = 48;
int OpeningMultiple(int usable_w, int usable_h);

// Where the picture goes in an output of `output_w` x `output_h` pixels,
// centred, the rest left black: the largest whole multiple of its monitor
// size that fits, when that covers at least kSharpFillPercent of the
// largest 4:3 rectangle that fits; else that rectangle, reached by the
// hard-edged enlargement and a small smooth step.
inline constexpr int kSharpFillPercent = 90;
PixelRect PlacePicture(int output_w, int output_h, int picture_width);

// How many times each way the picture is enlarged with hard edges before
// the last, smooth step to `place`: the whole multiples that just reach
// or pass it, so that the smooth step only ever shrinks a little and a
// dot edge blurs over one output pixel at most.
struct Prescale {
  int x = 1, y = 1;
  friend bool operator==(const Prescale&, const Prescale&) = default;
};
Prescale PrescaleFor(const PixelRect& place, int picture_w, int picture_h);

// Who enlarges the picture: the graphics card through SDL's renderer,
// presenting on its vertical sync, or the processor into the window's
// own pixels, redoing only the rows that changed. A card whose OpenGL is
// itself software (llvmpipe under Xvfb, a virtual machine) costs far more
// processor time than the processor doing it alone, so kAuto takes the
// card only when it is real hardware.
enum class Drawing { kAuto, kGraphicsCard, kProcessor };

class Screen {
 public:
  // Opens the window at the largest whole multiple that fits the desktop,
  // or full screen. Nothing, with the reason, when there is no display.
  static std::unique_ptr<Screen> Open(bool fullscreen, Drawing drawing, std::string& error);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Shows `image` from now on: draws and presents it (on the host's
  // vertical sync where the renderer offers one). `row_hashes` holds a
  // hash of each of its rows: rows whose hash is that of the row shown
  // are taken as unchanged, so a blink costs a few rows, not a picture.
  // False, with nothing drawn, when no row changed.
  bool Show(const Image& image, const std::vector<std::uint64_t>& row_hashes);
  // Draws the current picture again, after the window changed size or
  // lost what it showed.
  void Redraw();
  // After the renderer lost its textures.
  void ResetTextures();
  void ToggleFullscreen();
  void Hide();
  void SetTitle(const std::string& title);

  bool on_graphics_card() const { return renderer_ != nullptr; }

  // Drawn by the graphics card: the picture it holds, read back through
  // the renderer at scale 1 (the picture's own size).
  bool ReadPicture(Image& out, std::string& error);
  // Drawn by the processor: the window's pixels as shown, bars and all.
  bool ReadWindow(Image& out, std::string& error);

  // Where the last present put the picture, in output pixels.
  const PixelRect& placed() const { return placed_; }

 private:
  Screen() = default;
  bool MakePictureTexture(int width, int height);
  SDL_Texture* PrescaleTarget(const Prescale& prescale);
  void Draw();
  // Redraws picture rows first..last into the window's pixels, or all of
  // it (bars too) when `whole` or when the window changed size.
  void DrawOnProcessor(int first, int last, bool whole);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;   // the image, dot for dot
  SDL_Texture* prescaled_ = nullptr; // the image enlarged with hard edges
  Prescale prescaled_size_{0, 0};
  int max_texture_w_ = 0, max_texture_h_ = 0;
  Image image_;  // the picture shown
  std::vector<std::uint64_t> row_hashes_;
  PixelRect placed_;

  PictureScaler scaler_;
  std::vector<std::uint32_t> canvas_;  // the enlarged picture, 0x00RRGGBB
};

}  // namespace obelisk::window
