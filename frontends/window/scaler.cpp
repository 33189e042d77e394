// Two-step enlargement in fixed point.
#include "frontends/window/scaler.h"

#include <algorithm>

namespace obelisk::window {
namespace {

// Blends the three 8-bit channels of 0x00RRGGBB with b's share in 256ths, rounding to nearest. For
// example, 0 and 255 at weight 128 give (32640 + 128) >> 8 = 128.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  if (weight == 0) return a;
  std::uint32_t mixed = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
    mixed |= ((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
  }
  return mixed;
}

}  // namespace

// Output pixel o is sampled where its centre falls in the picture enlarged
// by the whole multiple that reaches `to`: between two enlarged pixels,
// which are the same source pixel everywhere but at a source pixel's edge.
std::vector<PictureScaler::Tap> PictureScaler::Taps(int from, int to) {
  // The smallest whole multiple, at least 1, that reaches `to`. For example, 320 to 1000 gives
  // (1000 + 319) / 320 = 4, so enlarged is 1280.
  const std::int64_t multiple = std::max(1, (to + from - 1) / from);
  const std::int64_t enlarged = from * multiple;
  const std::int64_t scale = 2 * static_cast<std::int64_t>(to);
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  for (int o = 0; o < to; ++o) {
    // 2*to times the sampling position, half a pixel left of the centre.
    const std::int64_t position = (2 * static_cast<std::int64_t>(o) + 1) * enlarged - to;
    const std::int64_t left = position < 0 ? 0 : position / scale;
    const std::int64_t fraction = position < 0 ? 0 : position % scale;
    // Clamped so the last output pixel never samples past the last enlarged pixel.
    const std::int64_t right = std::min(left + 1, enlarged - 1);
    Tap& tap = taps[static_cast<std::size_t>(o)];
    tap.a = static_cast<int>(left / multiple);
    tap.b = static_cast<int>(right / multiple);
    tap.weight = tap.a == tap.b ? 0 : static_cast<std::uint32_t>((fraction * 256 + scale / 2) / scale);
    // A weight that rounds to 0 also makes b equal a, so Draw's reach test sees a single source
    // row.
    if (tap.weight == 0) tap.b = tap.a;
  }
  return taps;
}

void PictureScaler::Configure(int picture_w, int picture_h, int place_w, int place_h) {
  // Unchanged sizes keep the taps and wide_rows_, so rows scaled across by earlier Draw calls stay
  // usable.
  if (picture_w == picture_w_ && picture_h == picture_h_ && place_w == place_w_ && place_h == place_h_) return;
  picture_w_ = picture_w;
  picture_h_ = picture_h;
  place_w_ = place_w;
  place_h_ = place_h;
  across_ = Taps(picture_w, place_w);
  down_ = Taps(picture_h, place_h);
  // Zeroed here, so any source row not yet passed to Draw reads as black.
  wide_rows_.assign(static_cast<std::size_t>(picture_h) * place_w, 0);
}

PictureScaler::Rows PictureScaler::Draw(const Image& image, int first_row, int last_row,
                                        std::vector<std::uint32_t>& out) {
  // Resized, not cleared: output rows that no changed row reaches keep what an earlier Draw left
  // in `out`.
  out.resize(static_cast<std::size_t>(place_w_) * place_h_);
  first_row = std::max(first_row, 0);
  // An empty range after clamping scales nothing and returns first 0, last -1.
  last_row = std::min(last_row, picture_h_ - 1);
  for (int row = first_row; row <= last_row; ++row) {
    const std::uint8_t* source = image.rgb.data() + static_cast<std::size_t>(row) * picture_w_ * 3;
    std::uint32_t* wide = wide_rows_.data() + static_cast<std::size_t>(row) * place_w_;
    auto pixel = [source](int x) {
      const std::uint8_t* p = source + static_cast<std::size_t>(x) * 3;
      return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    };
    for (int x = 0; x < place_w_; ++x) {
      const Tap& tap = across_[static_cast<std::size_t>(x)];
      wide[x] = Mix(pixel(tap.a), pixel(tap.b), tap.weight);
    }
  }

  Rows drawn;
  for (int y = 0; y < place_h_; ++y) {
    const Tap& tap = down_[static_cast<std::size_t>(y)];
    // An output row is redone when either of its two source rows changed. The other source row
    // comes from wide_rows_ as an earlier Draw left it.
    const bool reached = (tap.a >= first_row && tap.a <= last_row) || (tap.b >= first_row && tap.b <= last_row);
    if (!reached) continue;
    // `last < first` holds only until the first row is drawn.
    if (drawn.last < drawn.first) drawn.first = y;
    drawn.last = y;
    const std::uint32_t* upper = wide_rows_.data() + static_cast<std::size_t>(tap.a) * place_w_;
    const std::uint32_t* lower = wide_rows_.data() + static_cast<std::size_t>(tap.b) * place_w_;
    std::uint32_t* target = out.data() + static_cast<std::size_t>(y) * place_w_;
    for (int x = 0; x < place_w_; ++x) target[x] = Mix(upper[x], lower[x], tap.weight);
  }
  return drawn;
}

}  // namespace obelisk::window
