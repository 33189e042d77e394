// Export of the embedded art for checking it outside the program.
#include "frontends/headless/export_art.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "platform/file_replace.h"
#include "platform/machine.h"

namespace obelisk::headless {
namespace {

constexpr int kColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kLinesPerRow = 16;
constexpr int kImageWidth = 720;

constexpr std::size_t kSauceSize = 128;

bool WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::ostream& err) {
  std::string error;
  if (!ReplaceFile(path, bytes, &error)) {
    err << "obelisk: " << error << "\n";
    return false;
  }
  return true;
}

// The SAUCE record a stored page carries after its cells, if it has one.
std::span<const std::uint8_t> StoredSauce(const reader::EmbeddedArt& art) {
  if (art.file.size() < kSauceSize) return {};
  const std::span<const std::uint8_t> record = art.file.last(kSauceSize);
  if (std::memcmp(record.data(), "SAUCE", 5) != 0) return {};
  return record;
}

// A text field of a SAUCE record without its padding (zeros or blanks).
std::string_view SauceText(std::span<const std::uint8_t> record, std::size_t offset, std::size_t size) {
  if (record.empty()) return {};
  std::string_view text(reinterpret_cast<const char*>(record.data()) + offset, size);
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// The issue's date as its pages' records give it, for the pieces stored
// without a record of their own.
std::string_view IssueDate() {
  for (const reader::EmbeddedArt& art : reader::EmbeddedArticles()) {
    const std::string_view date = SauceText(StoredSauce(art), 82, 8);
    if (date.size() == 8) return date;
  }
  return "";
}

void PutText(std::vector<std::uint8_t>& out, std::string_view text, std::size_t size, char pad) {
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(i < text.size() ? text[i] : pad));
}

// A field wider than the value (TInfo1-4 as one zero) is zero beyond it.
void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(i < 4 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
}

bool ExportOne(const reader::EmbeddedArt& art, const std::filesystem::path& dir, std::ostream& err) {
  if (!WriteFile(dir / (std::string(art.name) + ".bin"), art.file, err)) return false;
  if (!WriteFile(dir / (std::string(art.name) + ".viewer.bin"), ViewerCopy(art), err)) return false;
  const std::span<const std::uint8_t> cells =
      art.file.subspan(std::min(art.cells_offset, art.file.size()));
  Image image;
  RenderArt(cells, art.width, art.height, image);
  std::string error;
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

std::vector<std::uint8_t> ViewerCopy(const reader::EmbeddedArt& art) {
  const std::size_t start = std::min(art.cells_offset, art.file.size());
  const std::size_t length = std::min(static_cast<std::size_t>(art.width) * art.height * 2, art.file.size() - start);
  const std::span<const std::uint8_t> cells = art.file.subspan(start, length);

  std::vector<std::uint8_t> out(cells.begin(), cells.end());
  bool bright_backgrounds = false;
  for (std::size_t i = 1; i < cells.size(); i += 2) bright_backgrounds = bright_backgrounds || (cells[i] & 0x80) != 0;

  // Every piece is the house artist's, signed for the house group, as the
  // art tools sign the pages; a stored record that names them wins.
  const std::span<const std::uint8_t> stored = StoredSauce(art);
  const std::string_view author = SauceText(stored, 42, 20);
  const std::string_view group = SauceText(stored, 62, 20);
  const std::string_view date = SauceText(stored, 82, 8);

  // A viewer finds the record after an end-of-file byte; its text fields
  // are padded with blanks, as the standard has them.
  out.push_back(0x1A);
  out.insert(out.end(), {'S', 'A', 'U', 'C', 'E', '0', '0'});
  PutText(out, "obelisk 01 " + std::string(art.name), 35, ' ');
  PutText(out, author.empty() ? "moth" : author, 20, ' ');
  PutText(out, group.empty() ? "obelisk" : group, 20, ' ');
  PutText(out, date.size() == 8 ? date : IssueDate(), 8, ' ');
  PutLittle(out, static_cast<std::uint32_t>(cells.size()), 4);
  out.push_back(5);                                         // DataType: BinaryText
  out.push_back(static_cast<std::uint8_t>(art.width / 2));  // FileType: half the width in columns
  PutLittle(out, 0, 8);                                     // TInfo1-4
  out.push_back(0);                                         // no comment lines
  // TFlags: bit 0 the blink bit as a bright background (iCE colour),
  // bits 1-2 = 10b a 9-dot font, as the program's display shows the cells.
  out.push_back(static_cast<std::uint8_t>((bright_backgrounds ? 0x01 : 0x00) | 0x04));
  PutText(out, "IBM VGA", 22, '\0');  // TInfoS: the font name
  return out;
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
