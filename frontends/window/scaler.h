// The window's enlargement done on the host's processor, for hosts whose
// graphics are themselves drawn in software: the same two steps a graphics
// card takes (whole multiples with hard edges, then a smooth step to the
// place), as fixed-point taps, redoing only the rows that changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace obelisk::window {

class PictureScaler {
 public:
  // A picture of picture_w x picture_h drawn at place_w x place_h.
  void Configure(int picture_w, int picture_h, int place_w, int place_h);
  int place_w() const { return place_w_; }
  int place_h() const { return place_h_; }

  // Rows first_row..last_row of `image` (the configured size) changed:
  // draws every output row they reach into `out` (place_w x place_h,
  // 0x00RRGGBB) and gives back the first and last output row drawn.
  struct Rows {
    int first = 0, last = -1;
  };
  Rows Draw(const Image& image, int first_row, int last_row, std::vector<std::uint32_t>& out);

 private:
  // An output pixel mixes source pixels `a` and `b`: b's share in 256ths.
  struct Tap {
    int a = 0, b = 0;
    std::uint32_t weight = 0;
  };
  static std::vector<Tap> Taps(int from, int to);

  int picture_w_ = 0, picture_h_ = 0, place_w_ = 0, place_h_ = 0;
  std::vector<Tap> across_, down_;
  std::vector<std::uint32_t> wide_rows_;  // each source row already scaled across
};

}  // namespace obelisk::window
