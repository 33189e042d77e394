/*
 * Turns a picture name, or a section tag with an entry number, into a span of cells inside the
 * embedded files: the enum value indexes EmbeddedPictures(), and kSections maps each tag to a run
 * of EmbeddedArticles().
 */
#include "reader/art/catalogue.h"

#include <array>

#include "platform/machine.h"

namespace obelisk::reader {
namespace {

struct Section {
  std::string_view tag;
  std::size_t first;  // index of its entry 1 in EmbeddedArticles()
  int entries;
};

// Each first is the entry count of the sections before it (0, then 4, then 4+4), matching the
// order of EmbeddedArticles().
constexpr std::array<Section, 3> kSections = {{
    {"intro", 0, 4},
    {"arti", 4, 4},
    {"packs", 8, 14},
}};

}  // namespace

std::span<const std::uint8_t> ScreenCells(ScreenName name) {
  const EmbeddedArt& art = EmbeddedPictures()[static_cast<std::size_t>(name)];
  return art.file.subspan(art.cells_offset, kScreenBytes);
}

void CopyScreenImage(Machine& machine, ScreenName name) {
  machine.memory().Write(0xB800, 0, ScreenCells(name));
}

std::optional<ArticleImage> ArticleCatalogue(std::string_view tag, int entry) {
  for (const Section& section : kSections) {
    if (tag != section.tag) continue;
    if (entry < 1 || entry > section.entries) return std::nullopt;
    const EmbeddedArt& art = EmbeddedArticles()[section.first + static_cast<std::size_t>(entry - 1)];
    const auto bytes = static_cast<std::size_t>(art.height) * kLineBytes;
    return ArticleImage{art.file.subspan(art.cells_offset, bytes), art.height};
  }
  return std::nullopt;
}

}  // namespace obelisk::reader
