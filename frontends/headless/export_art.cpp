// Export of the embedded art for checking it outside the program.
#include "frontends/headless/export_art.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/file_replace.h"
#include "platform/machine.h"

namespace obelisk::headless {
namespace {

constexpr int kColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kLinesPerRow = 16;
constexpr int kImageWidth = 720;

bool ExportOne(const reader::EmbeddedArt& art, const std::filesystem::path& dir, std::ostream& err) {
  const std::filesystem::path bin = dir / (std::string(art.name) + ".bin");
  std::string error;
  if (!ReplaceFile(bin, art.file, &error)) {
    err << "obelisk: " << error << "\n";
    return false;
  }
  const std::span<const std::uint8_t> cells =
      art.file.subspan(std::min(art.cells_offset, art.file.size()));
  Image image;
  RenderArt(cells, art.width, art.height, image);
  if (!WritePng(image, (dir / (std::string(art.name) + ".png")).string(), &error)) {
    err << "obelisk: " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

void RenderArt(std::span<const std::uint8_t> cells, int width, int height, Image& out) {
  // A freshly powered-on machine holds the default font and palette.
  Machine machine;
  const auto base = std::make_unique<Frame>(machine.vga().Snapshot());
  base->number = 0;  // blinking characters in their visible half
  base->cursor_disabled = true;

  const int rows = std::max(height, 0);
  const int stride = width * 2;
  out.width = kImageWidth;
  out.height = rows * kLinesPerRow;
  out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);

  Image window;
  for (int top = 0; top < rows; top += kScreenRows) {
    Frame& frame = *base;
    frame.text.fill(0);
    for (int r = 0; r < kScreenRows && top + r < rows; ++r) {
      for (int c = 0; c < std::min(width, kColumns); ++c) {
        const std::size_t from = static_cast<std::size_t>((top + r) * stride + c * 2);
        if (from + 1 >= cells.size()) break;
        const std::size_t to = static_cast<std::size_t>(r * kColumns + c) * 2;
        frame.text[to] = cells[from];
        frame.text[to + 1] = cells[from + 1];
      }
    }
    RenderFrame(frame, window);
    const int shown = std::min(kScreenRows, rows - top) * kLinesPerRow;
    const std::size_t bytes = static_cast<std::size_t>(shown) * kImageWidth * 3;
    std::copy_n(window.rgb.begin(), bytes,
                out.rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(top) * kLinesPerRow * kImageWidth * 3));
  }
}

int ExportArt(const std::string& dir, std::ostream& err) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    err << "obelisk: cannot make " << dir << ": " << ec.message() << "\n";
    return 1;
  }
  for (const auto& list : {reader::EmbeddedPictures(), reader::EmbeddedArticles()}) {
    for (const reader::EmbeddedArt& art : list) {
      if (!ExportOne(art, dir, err)) return 1;
    }
  }
  return 0;
}

}  // namespace obelisk::headless
