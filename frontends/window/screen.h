// The desktop window and what it shows: the renderer's picture at a VGA
// monitor's 4:3 aspect, enlarged by whole multiples with hard pixel edges.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/render.h"

namespace obelisk::window {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The size a picture `picture_width` dots wide takes on a 4:3 monitor
// with every dot kept: 720 x 540 for text mode, 640 x 480 for mode 100h.
PixelRect MonitorSize(int picture_width);

// Where the picture goes in an output of `output_w` x `output_h` pixels:
// the largest whole multiple of its monitor size that fits, centred, the
// rest left black; in an output too small for even one, the largest 4:3
// rectangle that fits.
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

class Screen {
 public:
  // Opens the window at the largest whole multiple that fits the desktop,
  // or full screen. Nothing, with the reason, when there is no display.
  static std::unique_ptr<Screen> Open(bool fullscreen, std::string& error);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Shows `image` from now on: draws and presents it (on the host's
  // vertical sync where the renderer offers one).
  void Show(const Image& image);
  // Draws the current picture again, after the window changed size or
  // lost what it showed.
  void Redraw();
  // After the renderer lost its textures.
  void ResetTextures();
  void ToggleFullscreen();
  void Hide();

  // What the window shows, read back through the renderer at scale 1 (the
  // picture's own size). False with the reason when nothing can be read.
  bool ReadPicture(Image& out, std::string& error);

  // Where the last present put the picture, in output pixels.
  const PixelRect& placed() const { return placed_; }

 private:
  Screen() = default;
  bool MakePictureTexture(int width, int height);
  SDL_Texture* PrescaleTarget(const Prescale& prescale);
  void Draw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;   // the image, dot for dot
  SDL_Texture* prescaled_ = nullptr; // the image enlarged with hard edges
  Prescale prescaled_size_{0, 0};
  int max_texture_w_ = 0, max_texture_h_ = 0;
  Image image_;  // what the picture texture holds, to load it again
  PixelRect placed_;
};

}  // namespace obelisk::window
