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

namespace {

// BT.709: Y' = 0.2126 R + 0.7152 G + 0.0722 B; limited range puts Y' on
// 16-235 and Cb, Cr on 16-240. Weights in 1/65536, inputs 0-255 (or a sum
// of four, with `scale` 4).
constexpr std::int64_t kOne = 65536;
constexpr std::int64_t kYr = 11966, kYg = 40254, kYb = 4064;      // x 219/255
constexpr std::int64_t kCbR = -6596, kCbG = -22189, kCbB = 28784;  // (B - Y') / 1.8556 x 224/255
constexpr std::int64_t kCrR = 28784, kCrG = -26145, kCrB = -2639;  // (R - Y') / 1.5748 x 224/255

std::uint8_t Clamp(std::int64_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

std::uint8_t Luma(std::int64_t r, std::int64_t g, std::int64_t b) {
  return Clamp(16 + (kYr * r + kYg * g + kYb * b + kOne / 2) / kOne);
}
// Around 128, rounded to nearest: the numerator stays positive.
std::uint8_t Chroma(std::int64_t weighted, std::int64_t scale) {
  const std::int64_t unit = scale * kOne;
  return Clamp((128 * unit + weighted + unit / 2) / unit);
}
std::uint8_t Cb(std::int64_t r, std::int64_t g, std::int64_t b, std::int64_t scale) {
  return Chroma(kCbR * r + kCbG * g + kCbB * b, scale);
}
std::uint8_t Cr(std::int64_t r, std::int64_t g, std::int64_t b, std::int64_t scale) {
  return Chroma(kCrR * r + kCrG * g + kCrB * b, scale);
}

}  // namespace

void RgbToYuv444(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& out) {
  const std::size_t plane = static_cast<std::size_t>(width) * height;
  out.resize(plane * 3);
  for (std::size_t i = 0; i < plane; ++i) {
    const std::int64_t r = rgb[i * 3], g = rgb[i * 3 + 1], b = rgb[i * 3 + 2];
    out[i] = Luma(r, g, b);
    out[plane + i] = Cb(r, g, b, 1);
    out[2 * plane + i] = Cr(r, g, b, 1);
  }
}

void RgbToYuv420(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& out) {
  const std::size_t plane = static_cast<std::size_t>(width) * height;
  const int cw = width / 2, ch = height / 2;
  const std::size_t chroma = static_cast<std::size_t>(cw) * ch;
  out.resize(plane + 2 * chroma);
  for (std::size_t i = 0; i < plane; ++i) out[i] = Luma(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < cw; ++x) {
      std::int64_t r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy) {
        const std::uint8_t* p = &rgb[((static_cast<std::size_t>(2 * y + dy) * width) + 2 * x) * 3];
        r += p[0] + p[3];
        g += p[1] + p[4];
        b += p[2] + p[5];
      }
      const std::size_t at = static_cast<std::size_t>(y) * cw + x;
      out[plane + at] = Cb(r, g, b, 4);
      out[plane + chroma + at] = Cr(r, g, b, 4);
    }
  }
}

}  // namespace obelisk::headless
