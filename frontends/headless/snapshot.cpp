// Snapshots of the screen for scripts.
#include "frontends/headless/snapshot.h"

#include <filesystem>

#include "platform/file_replace.h"
#include "platform/render.h"

namespace obelisk::headless {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// A non-breaking space counts as a space on both sides, so `expect` text written with a space
// matches such a cell.
char32_t Blanked(char32_t c) { return c == U'\u00A0' ? U' ' : c; }

bool WriteBytes(const std::string& path, const void* data, std::size_t size, std::string* error) {
  return ReplaceFile(path, std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size), error);
}

}  // namespace

std::u32string RowText(const VisibleCells& cells, int row) {
  std::u32string text;
  text.reserve(kColumns);
  for (int column = 0; column < kColumns; ++column) {
    // Cells hold character/attribute byte pairs: row 2, column 0 is index (1 × 80 + 0) × 2 = 160.
    text.push_back(kCp437ToUnicode[cells[static_cast<std::size_t>((row - 1) * kColumns + column) * 2]]);
  }
  return text;
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::string ScreenText(const VisibleCells& cells) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += ToUtf8(RowText(cells, row)) + "\n";
  return text;
}

bool RowShows(const VisibleCells& cells, int column, int row, std::u32string_view text) {
  // Out-of-range positions return false instead of reading past the row.
  if (row < 1 || row > kRows || column < 1 || column - 1 + static_cast<int>(text.size()) > kColumns) return false;
  const std::u32string shown = RowText(cells, row);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Blanked(shown[static_cast<std::size_t>(column - 1) + i]) != Blanked(text[i])) return false;
  }
  return true;
}

bool WriteSnapshot(const Frame& frame, const std::string& name, std::string* error) {
  const std::filesystem::path parent = std::filesystem::path(name).parent_path();
  std::error_code ec;
  // A failure to create directories is ignored here and surfaces as a write error.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);

  Image image;
  RenderFrame(frame, image);
  // The three files are written in order and the first failure stops the rest, leaving any file
  // already written in place.
  if (!WritePng(image, name + ".png", error)) return false;

  const VisibleCells cells = frame.VisibleCells();
  const std::string text = ScreenText(cells);
  if (!WriteBytes(name + ".txt", text.data(), text.size(), error)) return false;
  return WriteBytes(name + ".cells", cells.data(), cells.size(), error);
}

}  // namespace obelisk::headless
