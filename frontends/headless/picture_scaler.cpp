// Sharp enlargement of the monitor's picture for video.
#include "frontends/headless/picture_scaler.h"

#include <cstring>

namespace obelisk::headless {

// In units of 1/(from * to): output pixel i covers [i * from, (i + 1) * from)
// and source pixel s covers [s * to, (s + 1) * to).
std::vector<PictureScaler::Tap> PictureScaler::Taps(int from, int to) {
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  for (int i = 0; i < to; ++i) {
    const std::int64_t begin = static_cast<std::int64_t>(i) * from;
    const std::int64_t end = begin + from;
    Tap& t = taps[static_cast<std::size_t>(i)];
    if (to < from) {
      t.a = t.b = static_cast<int>((begin + end) / 2 / to);
      continue;
    }
    t.a = static_cast<int>(begin / to);
    const std::int64_t seam = static_cast<std::int64_t>(t.a + 1) * to;
    if (end <= seam) {
      t.b = t.a;
    } else {
      t.b = t.a + 1;
      t.b_share = static_cast<std::uint32_t>(((end - seam) * 256 + from / 2) / from);
    }
  }
  return taps;
}

void PictureScaler::Scale(const Image& in, int width, int height, std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(width) * height * 3);
  if (in.width == width && in.height == height) {
    std::memcpy(out.data(), in.rgb.data(), out.size());
    return;
  }
  if (in.width != from_w_ || in.height != from_h_ || width != to_w_ || height != to_h_) {
    from_w_ = in.width;
    from_h_ = in.height;
    to_w_ = width;
    to_h_ = height;
    across_ = Taps(from_w_, to_w_);
    down_ = Taps(from_h_, to_h_);
  }

  const std::size_t wide_row = static_cast<std::size_t>(width) * 3;
  wide_.resize(wide_row * static_cast<std::size_t>(in.height));
  for (int y = 0; y < in.height; ++y) {
    const std::uint8_t* src = in.rgb.data() + static_cast<std::size_t>(y) * in.width * 3;
    std::uint8_t* dst = wide_.data() + static_cast<std::size_t>(y) * wide_row;
    for (int x = 0; x < width; ++x) {
      const Tap& t = across_[static_cast<std::size_t>(x)];
      const std::uint8_t* a = src + t.a * 3;
      const std::uint8_t* b = src + t.b * 3;
      for (int c = 0; c < 3; ++c) {
        dst[x * 3 + c] = static_cast<std::uint8_t>((a[c] * (256 - t.b_share) + b[c] * t.b_share + 128) >> 8);
      }
    }
  }
  for (int y = 0; y < height; ++y) {
    const Tap& t = down_[static_cast<std::size_t>(y)];
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * wide_row;
    const std::uint8_t* a = wide_.data() + static_cast<std::size_t>(t.a) * wide_row;
    if (t.b_share == 0) {
      std::memcpy(dst, a, wide_row);
      continue;
    }
    const std::uint8_t* b = wide_.data() + static_cast<std::size_t>(t.b) * wide_row;
    for (std::size_t i = 0; i < wide_row; ++i) {
      dst[i] = static_cast<std::uint8_t>((a[i] * (256 - t.b_share) + b[i] * t.b_share + 128) >> 8);
    }
  }
}

}  // namespace obelisk::headless
