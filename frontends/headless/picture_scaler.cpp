// Sharp enlargement of the monitor's picture for video.
#include "frontends/headless/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace obelisk::headless {

// In units of 1/(from * to): output pixel i covers [i * from, (i + 1) * from)
// and source pixel s covers [s * to, (s + 1) * to).
std::vector<PictureScaler::Tap> PictureScaler::Taps(int from, int to) {
  // One tap per output pixel: each blends at most two neighbouring source pixels, a and b, with b
  // weighted by b_share out of 256.
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  for (int i = 0; i < to; ++i) {
    const std::int64_t begin = static_cast<std::int64_t>(i) * from;
    const std::int64_t end = begin + from;
    Tap& t = taps[static_cast<std::size_t>(i)];
    // Shrinking takes the single source pixel under the middle of the output pixel, with no
    // blending. From 4 to 2, output 0 spans 0-4, and its middle 2 divided by 2 picks source pixel
    // 1.
    if (to < from) {
      t.a = t.b = static_cast<int>((begin + end) / 2 / to);
      continue;
    }
    // When enlarging (from <= to), an output pixel is no wider than a source pixel, so it starts
    // in a and can reach at most into a + 1.
    t.a = static_cast<int>(begin / to);
    const std::int64_t seam = static_cast<std::int64_t>(t.a + 1) * to;
    // Example from 2 to 3: output 0 spans 0-2, inside pixel 0 (seam 3). Output 1 spans 2-4 across
    // the seam and takes b_share ((4 - 3) x 256 + 1) / 2 = 128, half of pixel 1.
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
  // At the same size this is a plain copy, which needs in.rgb to hold exactly width x height x 3
  // bytes.
  if (in.width == width && in.height == height) {
    std::memcpy(out.data(), in.rgb.data(), out.size());
    return;
  }
  // Taps are worked out only when a size changes, so successive frames of one size reuse them.
  if (in.width != from_w_ || in.height != from_h_ || width != to_w_ || height != to_h_) {
    from_w_ = in.width;
    from_h_ = in.height;
    to_w_ = width;
    to_h_ = height;
    across_ = Taps(from_w_, to_w_);
    down_ = Taps(from_h_, to_h_);
  }

  // Scaling runs in two passes. Each source row is first widened into wide_ (height unchanged),
  // then rows of wide_ are blended downward into out. wide_ is kept between calls so its memory is
  // reused.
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
        // Adding 128 before the shift rounds to nearest; with b_share 0 the result is pixel a
        // unchanged.
        dst[x * 3 + c] = static_cast<std::uint8_t>((a[c] * (256 - t.b_share) + b[c] * t.b_share + 128) >> 8);
      }
    }
  }
  for (int y = 0; y < height; ++y) {
    const Tap& t = down_[static_cast<std::size_t>(y)];
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * wide_row;
    const std::uint8_t* a = wide_.data() + static_cast<std::size_t>(t.a) * wide_row;
    // An output row that falls inside one source row is copied whole.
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
// The luma weights sum to 56284, which maps white to 16 + 219 = 235. The Cb and Cr weights sum to
// -1 and 0, so grey lands on 128.
constexpr std::int32_t kYr = 11966, kYg = 40254, kYb = 4064;      // x 219/255
constexpr std::int32_t kCbR = -6596, kCbG = -22189, kCbB = 28784;  // (B - Y') / 1.8556 x 224/255
constexpr std::int32_t kCrR = 28784, kCrG = -26145, kCrB = -2639;  // (R - Y') / 1.5748 x 224/255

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

// Output is planar at full resolution: all Y', then all Cb, then all Cr, each width x height
// bytes.
void RgbToYuv444(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& out) {
  const std::size_t plane = static_cast<std::size_t>(width) * height;
  out.resize(plane * 3);
  std::uint8_t* y = out.data();
  std::uint8_t* cb = y + plane;
  std::uint8_t* cr = cb + plane;
  // 32 bits hold every sum: 255 x 65536 x 1 is under 2^24 x 2^7.
  constexpr std::int32_t kHalf = 1 << 15;
  for (std::size_t i = 0; i < plane; ++i) {
    const std::int32_t r = rgb[i * 3], g = rgb[i * 3 + 1], b = rgb[i * 3 + 2];
    // No clamp is needed because inputs of 0-255 keep results in range. Pure blue gives Cb
    // (8388608 + 28784 x 255 + 32768) >> 16 = 240, and full red plus green gives Cb 16.
    y[i] = static_cast<std::uint8_t>(16 + ((kYr * r + kYg * g + kYb * b + kHalf) >> 16));
    cb[i] = static_cast<std::uint8_t>((128 * 65536 + kCbR * r + kCbG * g + kCbB * b + kHalf) >> 16);
    cr[i] = static_cast<std::uint8_t>((128 * 65536 + kCrR * r + kCrG * g + kCrB * b + kHalf) >> 16);
  }
}

// Y' is kept at full size, while Cb and Cr are halved each way, each taken from the average of a
// 2x2 block.
void RgbToYuv420(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& out) {
  const std::size_t plane = static_cast<std::size_t>(width) * height;
  // Halves round down, so with an odd width or height the last column or row adds to luma only.
  const int cw = width / 2, ch = height / 2;
  const std::size_t chroma = static_cast<std::size_t>(cw) * ch;
  out.resize(plane + 2 * chroma);
  for (std::size_t i = 0; i < plane; ++i) out[i] = Luma(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < cw; ++x) {
      std::int64_t r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy) {
        const std::uint8_t* p = &rgb[((static_cast<std::size_t>(2 * y + dy) * width) + 2 * x) * 3];
        // Each row of the block adds its two side-by-side pixels (p and p + 3 bytes), so every sum
        // covers four pixels, hence scale 4.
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

// In units of 1/(from * to): output sample i covers [i * from, (i + 1) *
// from) and source sample s covers [s * to, (s + 1) * to).
PlaneScaler::Taps PlaneScaler::Make(int from, int to) {
  // An area-weighted filter that serves both shrinking and enlarging. For each output sample it
  // records its first source sample, how many sources it overlaps, where its weights start, and
  // weights in 1/65536 by overlap.
  Taps t;
  for (int i = 0; i < to; ++i) {
    const std::int64_t begin = static_cast<std::int64_t>(i) * from, end = begin + from;
    // Example from 3 to 2: output 0 spans 0-3 over source 0 (covering 0-2) and source 1 (covering
    // 2-4). It gets weights (2 x 65536 + 1) / 3 = 43691 and the remaining 21845.
    const int first = static_cast<int>(begin / to), last = static_cast<int>((end - 1) / to);
    t.first.push_back(first);
    t.count.push_back(last - first + 1);
    t.start.push_back(t.weights.size());
    std::uint32_t given = 0;
    for (int src = first; src <= last; ++src) {
      const std::int64_t lo = std::max<std::int64_t>(begin, static_cast<std::int64_t>(src) * to);
      const std::int64_t hi = std::min<std::int64_t>(end, static_cast<std::int64_t>(src + 1) * to);
      auto w = static_cast<std::uint32_t>(((hi - lo) * 65536 + from / 2) / from);
      if (src == last) w = 65536 - given;  // the shares add up to one exactly
      given += w;
      t.weights.push_back(w);
    }
  }
  // single holds when each output maps to exactly one source, as in a 2-to-4 enlargement; Scale
  // then picks samples without weighting.
  t.single = std::all_of(t.count.begin(), t.count.end(), [](int c) { return c == 1; });
  return t;
}

void PlaneScaler::Scale(const std::uint8_t* in, int in_w, int in_h, std::uint8_t* out, int out_w, int out_h) {
  if (in_w != in_w_ || in_h != in_h_ || out_w != out_w_ || out_h != out_h_) {
    in_w_ = in_w;
    in_h_ = in_h;
    out_w_ = out_w;
    out_h_ = out_h;
    across_ = Make(in_w, out_w);
    down_ = Make(in_h, out_h);
  }
  const auto ow = static_cast<std::size_t>(out_w);
  wide_.resize(ow * static_cast<std::size_t>(in_h));
  for (int y = 0; y < in_h; ++y) {
    const std::uint8_t* src = in + static_cast<std::size_t>(y) * in_w;
    std::uint8_t* dst = wide_.data() + static_cast<std::size_t>(y) * ow;
    // Rows whose width does not change are copied.
    if (in_w == out_w) {
      std::memcpy(dst, src, ow);
      continue;
    }
    if (across_.single) {
      for (std::size_t x = 0; x < ow; ++x) dst[x] = src[across_.first[x]];
      continue;
    }
    for (std::size_t x = 0; x < ow; ++x) {
      const std::uint32_t* w = &across_.weights[across_.start[x]];
      const std::uint8_t* s = src + across_.first[x];
      // Starting at 32768 rounds to nearest. Because the weights add to 65536, the sum stays under
      // 2^24 and the result under 256.
      std::uint32_t sum = 32768;
      for (int k = 0; k < across_.count[x]; ++k) sum += s[k] * w[k];
      dst[x] = static_cast<std::uint8_t>(sum >> 16);
    }
  }
  for (int y = 0; y < out_h; ++y) {
    std::uint8_t* dst = out + static_cast<std::size_t>(y) * ow;
    const std::uint8_t* first = wide_.data() + static_cast<std::size_t>(down_.first[y]) * ow;
    const int count = down_.count[y];
    // A row lying wholly inside one row of wide_ is copied.
    if (count == 1) {
      std::memcpy(dst, first, ow);
      continue;
    }
    const std::uint32_t* w = &down_.weights[down_.start[y]];
    if (count == 2) {
      // The common seam of an enlargement, in a loop the compiler widens.
      const std::uint8_t* second = first + ow;
      const std::uint32_t w0 = w[0], w1 = w[1];
      for (std::size_t x = 0; x < ow; ++x) dst[x] = static_cast<std::uint8_t>((first[x] * w0 + second[x] * w1 + 32768) >> 16);
      continue;
    }
    for (std::size_t x = 0; x < ow; ++x) {
      std::uint32_t sum = 32768;
      for (int k = 0; k < count; ++k) sum += first[static_cast<std::size_t>(k) * ow + x] * w[k];
      dst[x] = static_cast<std::uint8_t>(sum >> 16);
    }
  }
}

// Converts the whole picture to full-resolution Y'CbCr first, then filters each plane to the
// target size. With `subsampled` the chroma planes go straight to half size, so the area filter
// does the subsampling. Output is planar: Y', Cb, Cr.
void YuvPictureScaler::Scale(const Image& in, int width, int height, bool subsampled, std::vector<std::uint8_t>& out) {
  RgbToYuv444(in.rgb, in.width, in.height, source_);
  const std::size_t in_plane = static_cast<std::size_t>(in.width) * in.height;
  const int cw = subsampled ? width / 2 : width, ch = subsampled ? height / 2 : height;
  const std::size_t luma = static_cast<std::size_t>(width) * height, chroma = static_cast<std::size_t>(cw) * ch;
  out.resize(luma + 2 * chroma);
  luma_.Scale(source_.data(), in.width, in.height, out.data(), width, height);
  // Both chroma planes pass chroma_ the same sizes, so the Cr call reuses the taps the Cb call
  // built.
  chroma_.Scale(source_.data() + in_plane, in.width, in.height, out.data() + luma, cw, ch);
  chroma_.Scale(source_.data() + 2 * in_plane, in.width, in.height, out.data() + luma + chroma, cw, ch);
}

}  // namespace obelisk::headless
