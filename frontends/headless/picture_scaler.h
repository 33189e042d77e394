// The monitor's picture brought to a video's size with sharp pixels: each
// output pixel takes the share of the one or two source pixels it covers,
// so whole multiples stay hard-edged and only the seams between source
// pixels that fall inside an output pixel are mixed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace obelisk::headless {

class PictureScaler {
 public:
  // `out` (width x height, RGB) from `in` of any size; an output smaller
  // than the picture takes the source pixel under each output pixel.
  void Scale(const Image& in, int width, int height, std::vector<std::uint8_t>& out);

 private:
  // Output pixel i mixes source pixels `a` and `b`: b's share in 256ths.
  struct Tap {
    int a = 0, b = 0;
    std::uint32_t b_share = 0;
  };
  static std::vector<Tap> Taps(int from, int to);

  int from_w_ = 0, from_h_ = 0, to_w_ = 0, to_h_ = 0;
  std::vector<Tap> across_, down_;
  std::vector<std::uint8_t> wide_;  // every source row scaled across
};

// RGB to BT.709 limited-range Y'CbCr planes, as video for sharing expects:
// 4:4:4, or 4:2:0 with each chroma sample the mean of a 2x2 block (width
// and height even). Only pictures that changed are converted, which costs
// far less than the encoder converting every frame.
void RgbToYuv444(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& out);
void RgbToYuv420(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& out);

}  // namespace obelisk::headless
