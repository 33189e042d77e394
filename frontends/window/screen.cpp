// The window, its renderer and the two-step enlargement.
#include "frontends/window/screen.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "frontends/window/graphics_card.h"

namespace obelisk::window {
namespace {

constexpr const char* kTitle = "obelisk";
constexpr int kMinimumWidth = 320, kMinimumHeight = 240;

// Rounds a quotient of positive values up, for example CeilDiv(1440, 640) = (1440 + 639) / 640 =
// 3.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// 8 bytes at a time, multiplied and folded: far quicker than comparing
// the rows themselves, which are not in the cache by the next blink.
void HashRows(const Image& image, std::vector<std::uint64_t>& hashes) {
  // Rows are packed with no padding, 3 bytes per dot, so row r starts at r * width * 3.
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 3;
  // Resizes and zeroes in one step, so there is exactly one slot per row; a picture with no rows
  // leaves the list empty.
  hashes.assign(static_cast<std::size_t>(image.height), 0);
  for (int row = 0; row < image.height; ++row) {
    const std::uint8_t* bytes = image.rgb.data() + static_cast<std::size_t>(row) * row_bytes;
    // Every row starts from the same seed, so two equal rows hash alike wherever they sit.
    std::uint64_t hash = 0x9E3779B97F4A7C15ull;
    std::size_t at = 0;
    // Whole 8-byte words are read first, through memcpy, which has no alignment rule; a 250-dot
    // row of 750 bytes gives 93 words here and 6 bytes for the tail loop below.
    for (; at + 8 <= row_bytes; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, 8);
      hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 32;
    }
    for (; at < row_bytes; ++at) hash = (hash ^ bytes[at]) * 0x100000001B3ull;
    hashes[static_cast<std::size_t>(row)] = hash;
  }
}

// A 4:3 rectangle from the width, rounded down: 720 gives 720 x 540 and 640 gives 640 x 480.
PixelRect MonitorSize(int picture_width) { return {0, 0, picture_width, picture_width * 3 / 4}; }

int OpeningMultiple(int usable_w, int usable_h) {
  const PixelRect monitor = MonitorSize(720);
  // Example: a usable 2560 x 1400 gives min((2560 - 16) / 720, (1400 - 48) / 540) = min(3, 2) = 2.
  // A desktop smaller than 720 x 540 still gives 1.
  return std::max(1, std::min((usable_w - kFrameAllowance) / monitor.w, (usable_h - kTitleAllowance) / monitor.h));
}

PixelRect PlacePicture(int output_w, int output_h, int picture_width) {
  const PixelRect monitor = MonitorSize(picture_width);
  // This is 0 when the output is smaller than the monitor size; the whole-multiple test below then
  // fails.
  const int multiple = std::min(output_w / monitor.w, output_h / monitor.h);
  PixelRect place;
  // Compares the output's aspect with 4:3 without dividing. For 1920 x 1080, 5760 > 4320, so the
  // height limits it and the rectangle is 1440 x 1080.
  if (output_w * 3 <= output_h * 4) {
    place.w = output_w;
    place.h = output_w * 3 / 4;
  } else {
    place.h = output_h;
    place.w = output_h * 4 / 3;
  }
  // Whole multiples keep every dot the same size; they are worth a border
  // only while the border is thin.
  const std::int64_t fit_area = static_cast<std::int64_t>(place.w) * place.h;
  const std::int64_t whole_area = static_cast<std::int64_t>(monitor.w) * multiple * monitor.h * multiple;
  // Example: a 640-dot picture in 1920 x 1080 gives multiple 2 and 1280 x 960. That is 1228800 *
  // 100 against 1555200 * 90, which falls short, so the 1440 x 1080 rectangle is kept. A 720-dot
  // picture gives 1440 x 1080 either way.
  if (multiple >= 1 && whole_area * 100 >= fit_area * kSharpFillPercent) {
    place.w = monitor.w * multiple;
    place.h = monitor.h * multiple;
  }
  // At least 1 x 1 even for an empty output, so that later divisions and texture sizes are never
  // zero.
  place.w = std::max(place.w, 1);
  place.h = std::max(place.h, 1);
  // Centred, with an odd leftover pixel going to the right or bottom bar.
  place.x = (output_w - place.w) / 2;
  place.y = (output_h - place.h) / 2;
  return place;
}

Prescale PrescaleFor(const PixelRect& place, int picture_w, int picture_h) {
  // Example: a 640 x 480 picture placed at 1440 x 1080 gives 3 x 3, so it is enlarged to 1920 x
  // 1440 and then shrunk smoothly.
  return {std::max(1, CeilDiv(place.w, picture_w)), std::max(1, CeilDiv(place.h, picture_h))};
}

std::unique_ptr<Screen> Screen::Open(bool fullscreen, Drawing drawing, std::string& error) {
  std::unique_ptr<Screen> screen(new Screen);
  // The window opens at multiples of the text-mode monitor size, whatever mode is shown later.
  const PixelRect monitor = MonitorSize(720);
  int multiple = 1;
  SDL_Rect usable;
  // When the usable bounds cannot be read, the window opens at 1x.
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) multiple = OpeningMultiple(usable.w, usable.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Where a graphics card is expected, the window is made for OpenGL at
  // once: SDL would otherwise replace it by another one when the renderer
  // starts, and a desktop's message to the first one would be lost.
  if (drawing == Drawing::kAuto) {
    screen->window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, monitor.w * multiple,
                                       monitor.h * multiple, flags | SDL_WINDOW_OPENGL);
  }
  // Also reached when the OpenGL window could not be made, so the processor path still gets a
  // window.
  if (!screen->window_) {
    screen->window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, monitor.w * multiple,
                                       monitor.h * multiple, flags);
  }
  if (!screen->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(screen->window_, kMinimumWidth, kMinimumHeight);
  // Render targets are needed by the prescaled texture and by ReadPicture.
  if (drawing != Drawing::kProcessor) {
    screen->renderer_ =
        SDL_CreateRenderer(screen->window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    // Under kAuto, a renderer that OnHardware rejects is dropped, so the processor draws instead.
    if (screen->renderer_ && drawing == Drawing::kAuto && !OnHardware(screen->renderer_)) {
      SDL_DestroyRenderer(screen->renderer_);
      screen->renderer_ = nullptr;
    }
  }
  // A size of 0, kept when the info cannot be read, means no cap in Draw.
  if (screen->renderer_) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(screen->renderer_, &info) == 0) {
      screen->max_texture_w_ = info.max_texture_width;
      screen->max_texture_h_ = info.max_texture_height;
    }
  } else {
    // An explicit request for the card fails outright rather than falling back.
    if (drawing == Drawing::kGraphicsCard) {
      error = std::string("cannot draw into the window: ") + SDL_GetError();
      return nullptr;
    }
    // The window's pixels straight to the display server, with no
    // OpenGL in between.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Making the surface now means a processor path that cannot work fails at opening, with the
    // reason.
    if (!SDL_GetWindowSurface(screen->window_)) {
      error = std::string("cannot draw into the window: ") + SDL_GetError();
      return nullptr;
    }
  }
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  return screen;
}

// Textures go before their renderer, and the renderer before its window.
Screen::~Screen() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (picture_) SDL_DestroyTexture(picture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Screen::MakePictureTexture(int width, int height) {
  if (picture_) SDL_DestroyTexture(picture_);
  // RGB24 matches Image's 3-byte dots, so rows upload without conversion. On failure picture_
  // stays null.
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
  return picture_ != nullptr;
}

bool Screen::Show(const Image& image, const std::vector<std::uint64_t>& row_hashes) {
  // The first call, with image_ still 0 x 0, counts as resized. The full image is taken and no
  // hashes are compared, since the old and new lists would not line up row for row.
  const bool resized = image.width != image_.width || image.height != image_.height;
  int first = 0, last = image.height - 1;
  if (resized) {
    image_ = image;
  } else {
    while (first <= last && row_hashes[first] == row_hashes_[first]) ++first;
    // Every hash matched: returns before drawing, and row_hashes_ stays as it was.
    if (first > last) return false;
    while (row_hashes[last] == row_hashes_[last]) --last;
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 3;
    // Only the changed band is copied, for example 16 rows for a blinking cursor; the rows outside
    // it matched by hash.
    std::memcpy(image_.rgb.data() + first * row_bytes, image.rgb.data() + first * row_bytes,
                static_cast<std::size_t>(last - first + 1) * row_bytes);
  }
  // Stored after the comparison, so the next call compares against this picture.
  row_hashes_ = row_hashes;
  if (!renderer_) {
    DrawOnProcessor(first, last, resized);
    return true;
  }
  // A texture has a fixed size, so it is remade when the picture's size changes.
  if ((!picture_ || resized) && !MakePictureTexture(image.width, image.height)) return true;
  const SDL_Rect band{0, first, image.width, last - first + 1};
  // Uploads only the band, starting at row `first` of image_ with a pitch of width * 3.
  SDL_UpdateTexture(picture_, &band, image_.rgb.data() + static_cast<std::size_t>(first) * image.width * 3,
                    image.width * 3);
  Draw();
  return true;
}

// Does nothing before the first Show, while image_ is still empty.
void Screen::Redraw() {
  if (image_.rgb.empty()) return;
  if (renderer_) {
    if (picture_) Draw();
  } else {
    DrawOnProcessor(0, image_.height - 1, true);
  }
}

void Screen::DrawOnProcessor(int first, int last, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  // Placed from the surface's current size, so a resized window shows up as a changed place.
  const PixelRect place = PlacePicture(surface->w, surface->h, image_.width);
  // A whole redraw reconfigures the scaler, clears the bars to black and widens the band to every
  // row.
  if (whole || !(place == placed_) || place.w != scaler_.place_w() || place.h != scaler_.place_h()) {
    whole = true;
    placed_ = place;
    scaler_.Configure(image_.width, image_.height, place.w, place.h);
    first = 0;
    last = image_.height - 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  // Gives the output rows, counted from the top of the place, that it rewrote in canvas_, whose
  // rows are place.w 32-bit pixels long; empty when last < first.
  const PictureScaler::Rows rows = scaler_.Draw(image_, first, last, canvas_);
  if (rows.last >= rows.first) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(place.y + rows.first) * surface->pitch +
                   static_cast<std::ptrdiff_t>(place.x) * surface->format->BytesPerPixel;
    // Converts 0x00RRGGBB words with a stride of place.w * 4 into the surface's own format at the
    // place's offset.
    SDL_ConvertPixels(place.w, rows.last - rows.first + 1, SDL_PIXELFORMAT_RGB888,
                      canvas_.data() + static_cast<std::size_t>(rows.first) * place.w, place.w * 4,
                      surface->format->format, pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  // A whole redraw presents the entire surface, bars included; otherwise only the changed band
  // goes to the display.
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (rows.last >= rows.first) {
    const SDL_Rect band{place.x, place.y + rows.first, place.w, rows.last - rows.first + 1};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
}

// Drops the prescaled texture, whose 0 x 0 size never matches a real factor, so the next Draw
// makes it again. The picture texture is then rebuilt and uploaded in full from image_.
void Screen::ResetTextures() {
  if (!renderer_) return;
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  prescaled_size_ = {0, 0};
  if (image_.rgb.empty() || !MakePictureTexture(image_.width, image_.height)) return;
  SDL_UpdateTexture(picture_, nullptr, image_.rgb.data(), image_.width * 3);
}

SDL_Texture* Screen::PrescaleTarget(const Prescale& prescale) {
  // Kept from frame to frame while the factors are unchanged.
  if (prescaled_ && prescale == prescaled_size_) return prescaled_;
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 image_.width * prescale.x, image_.height * prescale.y);
  prescaled_size_ = prescale;
  // Linear for the last step, from the prescaled size down to the place.
  if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  return prescaled_;
}

void Screen::Draw() {
  int output_w = 0, output_h = 0;
  // In pixels, which can be more than the window's size on a high-DPI display.
  SDL_GetRendererOutputSize(renderer_, &output_w, &output_h);
  placed_ = PlacePicture(output_w, output_h, image_.width);
  Prescale prescale = PrescaleFor(placed_, image_.width, image_.height);
  // Keeps the prescaled texture within the card's limit: with a maximum of 4096, a 720-wide
  // picture gets at most 5.
  if (max_texture_w_ > 0) prescale.x = std::min(prescale.x, std::max(1, max_texture_w_ / image_.width));
  if (max_texture_h_ > 0) prescale.y = std::min(prescale.y, std::max(1, max_texture_h_ / image_.height));
  const SDL_Rect dest{placed_.x, placed_.y, placed_.w, placed_.h};
  // Example: 640 x 480 placed at 1280 x 960 with prescale 2 x 2 is exact, so one hard-edged copy
  // is enough.
  const bool exact = placed_.w == image_.width * prescale.x && placed_.h == image_.height * prescale.y;

  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Texture* prescaled = nullptr;
  if (!exact && (prescale.x > 1 || prescale.y > 1)) prescaled = PrescaleTarget(prescale);
  // Copies with hard edges into the target, goes back to the window, then shrinks smoothly into
  // place. If the target fails, the single copy below is used instead.
  if (prescaled && SDL_SetRenderTarget(renderer_, prescaled) == 0) {
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, prescaled, nullptr, &dest);
  } else {
    SDL_SetTextureScaleMode(picture_, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, picture_, nullptr, &dest);
  }
  SDL_RenderPresent(renderer_);
}

void Screen::ToggleFullscreen() {
  // Reads the current state, so it flips between the two states whichever way the window was
  // opened.
  const bool fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
}

void Screen::Hide() { SDL_HideWindow(window_); }

void Screen::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

bool Screen::ReadPicture(Image& out, std::string& error) {
  // Only for the card path with a picture uploaded; the error text names the other case.
  if (!renderer_ || !picture_) {
    error = renderer_ ? "nothing shown yet" : "the processor draws this window: read the window instead";
    return false;
  }
  // The picture is drawn at 1:1 into an off-screen texture and read back from there. The target is
  // reset and the texture destroyed on every path after this.
  SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          image_.width, image_.height);
  if (!target || SDL_SetRenderTarget(renderer_, target) != 0) {
    error = std::string("cannot draw off screen: ") + SDL_GetError();
    if (target) SDL_DestroyTexture(target);
    return false;
  }
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
  out.width = image_.width;
  out.height = image_.height;
  out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
  const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, out.rgb.data(), out.width * 3) == 0;
  if (!read) error = std::string("cannot read the picture back: ") + SDL_GetError();
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_DestroyTexture(target);
  return read;
}

bool Screen::ReadWindow(Image& out, std::string& error) {
  // Only the processor path has a window surface to read; it is taken whole, bars included, and
  // converted to RGB24.
  SDL_Surface* surface = renderer_ ? nullptr : SDL_GetWindowSurface(window_);
  if (!surface) {
    error = renderer_ ? "the graphics card draws this window: read the picture instead" : SDL_GetError();
    return false;
  }
  out.width = surface->w;
  out.height = surface->h;
  out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int converted = SDL_ConvertPixels(out.width, out.height, surface->format->format, surface->pixels,
                                          surface->pitch, SDL_PIXELFORMAT_RGB24, out.rgb.data(), out.width * 3);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (converted != 0) error = SDL_GetError();
  return converted == 0;
}

}  // namespace obelisk::window
