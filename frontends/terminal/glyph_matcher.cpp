// Nearest-shape search over the default font and the block elements.
#include "frontends/terminal/glyph_matcher.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/render.h"

namespace obelisk::terminal {
namespace {

// A bitmap of the dots inside the rectangle [left, right) x [top, bottom)
// of the 8x16 cell.
GlyphBitmap Rectangle(int left, int right, int top, int bottom) {
  GlyphBitmap shape{};
  std::uint8_t row = 0;
  for (int x = left; x < right; ++x) row = static_cast<std::uint8_t>(row | (0x80 >> x));
  for (int y = top; y < bottom; ++y) shape[static_cast<std::size_t>(y)] = row;
  return shape;
}

GlyphBitmap Union(const GlyphBitmap& a, const GlyphBitmap& b) {
  GlyphBitmap out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(a[i] | b[i]);
  return out;
}

// Quadrants U+2596-U+259F as sets of upper-left, upper-right, lower-left
// and lower-right quarters.
enum : unsigned { kUL = 1, kUR = 2, kLL = 4, kLR = 8 };
constexpr std::array<unsigned, 10> kQuadrants = {
    kLL, kLR, kUL, kUL | kLL | kLR, kUL | kLR, kUL | kUR | kLL, kUL | kUR | kLR, kUR, kUR | kLL, kUR | kLL | kLR};

}  // namespace

GlyphMatcher::GlyphMatcher() {
  // Block elements first: on an equal score the plainer shape wins.
  candidates_.push_back({U'\u2588', Rectangle(0, 8, 0, 16)});
  for (int eighths = 1; eighths <= 7; ++eighths) {
    candidates_.push_back({static_cast<char32_t>(0x2580 + eighths), Rectangle(0, 8, 16 - 2 * eighths, 16)});
    candidates_.push_back({static_cast<char32_t>(0x2590 - eighths), Rectangle(0, eighths, 0, 16)});
  }
  candidates_.push_back({U'\u2580', Rectangle(0, 8, 0, 8)});
  candidates_.push_back({U'\u2590', Rectangle(4, 8, 0, 16)});
  candidates_.push_back({U'\u2594', Rectangle(0, 8, 0, 2)});
  candidates_.push_back({U'\u2595', Rectangle(7, 8, 0, 16)});
  for (std::size_t i = 0; i < kQuadrants.size(); ++i) {
    const unsigned q = kQuadrants[i];
    GlyphBitmap shape{};
    if (q & kUL) shape = Union(shape, Rectangle(0, 4, 0, 8));
    if (q & kUR) shape = Union(shape, Rectangle(4, 8, 0, 8));
    if (q & kLL) shape = Union(shape, Rectangle(0, 4, 8, 16));
    if (q & kLR) shape = Union(shape, Rectangle(4, 8, 8, 16));
    candidates_.push_back({static_cast<char32_t>(0x2596 + i), shape});
  }
  std::set<char32_t> seen;
  for (const Candidate& c : candidates_) seen.insert(c.code_point);
  for (int ch = 0; ch < 256; ++ch) {
    // 00h and FFh draw as blanks like the space; one blank is enough.
    if (!seen.insert(kCp437ToUnicode[ch]).second) continue;
    Candidate c{kCp437ToUnicode[ch], {}};
    std::memcpy(c.shape.data(), kDefaultFont[ch], c.shape.size());
    candidates_.push_back(c);
  }
}

// Dots that differ count twice; on top, the lit dots are counted in 2x2
// blocks and the counts compared, so that of two shapes missing the glyph
// by the same number of dots the one whose ink lies in the same places
// wins (a bar one dot narrower beats a pattern scattered over the cell).
int GlyphMatcher::Score(const GlyphBitmap& a, const GlyphBitmap& b) {
  int score = 0;
  for (std::size_t y = 0; y < 16; ++y) score += 2 * std::popcount(static_cast<unsigned>(a[y] ^ b[y]));
  for (std::size_t y = 0; y < 16; y += 2) {
    for (int x = 0; x < 8; x += 2) {
      const unsigned mask = 0xC0u >> x;
      const int ink_a = std::popcount(a[y] & mask) + std::popcount(a[y + 1] & mask);
      const int ink_b = std::popcount(b[y] & mask) + std::popcount(b[y + 1] & mask);
      score += std::abs(ink_a - ink_b);
    }
  }
  return score;
}

GlyphChoice GlyphMatcher::Match(const GlyphBitmap& bitmap) const {
  GlyphBitmap inverted{};
  for (std::size_t i = 0; i < bitmap.size(); ++i) inverted[i] = static_cast<std::uint8_t>(~bitmap[i]);
  // On an equal score the character drawn as it is wins over one drawn
  // inverted, and the earlier candidate over the later.
  GlyphChoice best{};
  int best_rank = 1 << 30;
  for (const Candidate& c : candidates_) {
    const int straight = 2 * Score(bitmap, c.shape);
    if (straight < best_rank) {
      best_rank = straight;
      best = {c.code_point, false};
    }
    const int flipped = 2 * Score(inverted, c.shape) + 1;
    if (flipped < best_rank) {
      best_rank = flipped;
      best = {c.code_point, true};
    }
  }
  return best;
}

GlyphChoice GlyphMatcher::Lookup(std::uint8_t character, const std::uint8_t* bitmap) {
  if (std::memcmp(bitmap, kDefaultFont[character], 16) == 0) return {kCp437ToUnicode[character], false};
  GlyphBitmap key;
  std::memcpy(key.data(), bitmap, key.size());
  const auto found = matched_.find(key);
  if (found != matched_.end()) return found->second;
  // A program that draws a new shape every frame must not grow this without
  // bound; starting over only costs searches again.
  constexpr std::size_t kMaxKept = 4096;
  if (matched_.size() >= kMaxKept) matched_.clear();
  const GlyphChoice choice = Match(key);
  matched_.emplace(key, choice);
  return choice;
}

}  // namespace obelisk::terminal
