// DAC colours to terminal colours.
#include "frontends/terminal/colour.h"

#include <cstdlib>
#include <string_view>

namespace obelisk::terminal {
namespace {

// The xterm cube's six levels per component, and its grey ramp 232-255.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
// Grey levels 8, 18, … 238: the ramp never reaches pure black or white, which the cube covers.
constexpr int kGreyFirst = 8, kGreyStep = 10, kGreyCount = 24;

// Index 0-5 of the closest level; a tie keeps the lower one (115 is 20 from both 95 and 135 and
// gives 95).
int NearestLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

// "Redmean": a weighting of the components that follows how the eye
// separates colours far better than plain RGB distance, at the cost of a
// few multiplications.
long Distance(Rgb a, int r, int g, int b) {
  const long mean = (a.r + r) / 2;
  const long dr = a.r - r, dg = a.g - g, db = a.b - b;
  // Red's weight grows and blue's shrinks as the mean red rises; green always counts four.
  return ((512 + mean) * dr * dr >> 8) + 4 * dg * dg + ((767 - mean) * db * db >> 8);
}

void AppendNumber(std::string& out, unsigned value) {
  // Four digits are room enough: every value passed here is at most 255.
  char digits[4];
  int n = 0;
  // The do-while writes "0" for zero; digits come least significant first and are read back
  // reversed.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

void AppendColour(std::string& out, ColourMode mode, char layer, TermColour colour) {
  out.push_back(layer);
  // Foreground orange gives "38;2;255;128;0" in true colour, palette red "38;5;196" in cube mode.
  if (mode == ColourMode::kTrueColour) {
    out += "8;2;";
    AppendNumber(out, colour >> 16);
    out.push_back(';');
    AppendNumber(out, (colour >> 8) & 0xFF);
    out.push_back(';');
    AppendNumber(out, colour & 0xFF);
  } else {
    out += "8;5;";
    AppendNumber(out, colour);
  }
}

}  // namespace

Rgb RgbFromDac(const DacColour& colour) {
  auto eight = [](std::uint8_t v) {
    // Bits above the sixth are ignored; the top two bits fill the low two, so 32 becomes 130.
    v &= 0x3F;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
  };
  return {eight(colour.r), eight(colour.g), eight(colour.b)};
}

ColourMode ColourModeFromEnvironment(const char* colorterm) {
  // An unset COLORTERM gets the cube.
  if (colorterm == nullptr) return ColourMode::kCube256;
  const std::string_view value = colorterm;
  return value == "truecolor" || value == "24bit" ? ColourMode::kTrueColour : ColourMode::kCube256;
}

std::uint8_t NearestCubeIndex(Rgb rgb) {
  const int ri = NearestLevel(rgb.r), gi = NearestLevel(rgb.g), bi = NearestLevel(rgb.b);
  // Cube index 16 + 36r + 6g + b: pure red (255, 0, 0) gives 16 + 180 = 196.
  int best_index = 16 + 36 * ri + 6 * gi + bi;
  long best = Distance(rgb, kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
  for (int i = 0; i < kGreyCount; ++i) {
    const int level = kGreyFirst + kGreyStep * i;
    const long d = Distance(rgb, level, level, level);
    // Only a strictly closer grey beats the cube entry.
    if (d < best) {
      best = d;
      best_index = 232 + i;
    }
  }
  return static_cast<std::uint8_t>(best_index);
}

PaletteMap::PaletteMap(ColourMode mode) : mode_(mode) {}

TermColour PaletteMap::Resolve(const DacColour& colour) const {
  const Rgb rgb = RgbFromDac(colour);
  if (mode_ == ColourMode::kTrueColour) return TermColour{rgb.r} << 16 | TermColour{rgb.g} << 8 | rgb.b;
  return NearestCubeIndex(rgb);
}

void PaletteMap::Update(const std::array<DacColour, 256>& dac) {
  for (std::size_t i = 0; i < dac.size(); ++i) {
    // The first call resolves all 256 entries; later calls skip those that did not change.
    if (filled_ && dac[i] == dac_[i]) continue;
    dac_[i] = dac[i];
    resolved_[i] = Resolve(dac[i]);
  }
  filled_ = true;
}

void AppendSgr(std::string& out, ColourMode mode, bool set_fg, TermColour fg, bool set_bg, TermColour bg) {
  // Nothing is appended, not even an empty CSI, when neither side is set.
  if (!set_fg && !set_bg) return;
  out += "\x1b[";
  if (set_fg) AppendColour(out, mode, '3', fg);
  if (set_fg && set_bg) out.push_back(';');
  if (set_bg) AppendColour(out, mode, '4', bg);
  out.push_back('m');
}

}  // namespace obelisk::terminal
