// The cell format of the pictures, the full-screen pictures by name and the
// article catalogue that turns a section and an entry into a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "reader/art/embedded.h"

namespace obelisk {
class Machine;
}

namespace obelisk::reader {

// One cell of the colour text screen: character (code page 437), then
// attribute (bits 0-3 foreground, 4-6 background, 7 blink).
struct TextCell {
  std::uint8_t character;
  std::uint8_t attribute;
};
static_assert(sizeof(TextCell) == 2);

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kLineBytes = kScreenColumns * sizeof(TextCell);  // 160
inline constexpr std::size_t kScreenBytes = kLineBytes * kScreenRows;       // 4000

// A full-screen picture: a 6-byte header (width, height, size of the cell
// data, each 16-bit little-endian), then the cells row by row.
class ScreenImage {
 public:
  static constexpr std::size_t kHeaderBytes = 6;
  explicit ScreenImage(std::span<const std::uint8_t> file) : file_(file) {}
  std::uint16_t width() const { return Field(0); }
  std::uint16_t height() const { return Field(2); }
  std::uint16_t size() const { return Field(4); }
  std::span<const std::uint8_t> cells() const { return file_.subspan(kHeaderBytes); }

 private:
  std::uint16_t Field(std::size_t at) const {
    return static_cast<std::uint16_t>(file_[at] | file_[at + 1] << 8);
  }
  std::span<const std::uint8_t> file_;
};

// An article page: lines of 80 cells, line 0 first, no header.
struct ArticleImage {
  std::span<const std::uint8_t> cells;  // lines x 160 bytes
  int lines = 0;
};

// The full-screen pictures, in storage order.
enum class ScreenName {
  PlainScreen1,
  PlainScreen2,
  PlainScreen3,
  ShowScreen1,
  ShowScreen2,
  ShowScreen3,
  ShowScreen4,
  ShowScreen5,
  ShowScreen6,
  ShowScreen7,
  SetupScreen,
  ViewerFrame,
  GameScreen,  // kept without a header
};

// The 4000 bytes of cells of a picture (after its header where it has one).
std::span<const std::uint8_t> ScreenCells(ScreenName name);

// Copies a picture's 4000 bytes of cells unchanged to B800:0000. The cursor
// does not move.
void CopyScreenImage(Machine& machine, ScreenName name);

// The page of entry `entry` of section `tag` ("intro", "arti", "packs",
// compared exactly), or nothing for any other tag or an entry without a page.
std::optional<ArticleImage> ArticleCatalogue(std::string_view tag, int entry);

}  // namespace obelisk::reader
