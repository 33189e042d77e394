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

// One plane of bytes resampled by area: each output sample the mean of the
// source it covers, weighted by how much of each source sample it covers.
// Enlarging by whole multiples copies; only the seams mix.
class PlaneScaler {
 public:
  void Scale(const std::uint8_t* in, int in_w, int in_h, std::uint8_t* out, int out_w, int out_h);

 private:
  struct Taps {
    std::vector<int> first;               // per output sample: the first source sample
    std::vector<int> count;               // how many source samples
    std::vector<std::uint32_t> weights;   // count[i] weights in 1/65536 each, from `start[i]`
    std::vector<std::size_t> start;
    bool single = false;                  // every output sample is one source sample
  };
  static Taps Make(int from, int to);

  int in_w_ = 0, in_h_ = 0, out_w_ = 0, out_h_ = 0;
  Taps across_, down_;
  std::vector<std::uint8_t> wide_;
};

// RGB to BT.709 limited-range Y'CbCr planes, as video for sharing expects:
// 4:4:4, or 4:2:0 with each chroma sample the mean of a 2x2 block (width
// and height even). Only pictures that changed are converted, which costs
// far less than the encoder converting every frame.
void RgbToYuv444(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& out);
void RgbToYuv420(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& out);

// The monitor's picture (any size) to Y'CbCr planes of width x height,
// 4:2:0 or 4:4:4: converted at the picture's own size, then each plane
// resampled by area, which is far less work than enlarging the RGB first.
class YuvPictureScaler {
 public:
  void Scale(const Image& in, int width, int height, bool subsampled, std::vector<std::uint8_t>& out);

 private:
  std::vector<std::uint8_t> source_;
  PlaneScaler luma_, chroma_;
};

}  // namespace obelisk::headless
