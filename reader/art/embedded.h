// The pictures and article pages carried inside the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace obelisk::reader {

struct EmbeddedArt {
  const char* name;                     // "PlainScreen1", ..., "GameScreen"; "intro-1", ..., "packs-14"
  std::span<const std::uint8_t> file;   // the .bin as stored: header, cells, SAUCE record
  int width;                            // cells
  int height;                           // rows (lines for an article page)
  std::size_t cells_offset;             // where the cells start in `file` (6 after a header)
};

// The thirteen full-screen pictures, in storage order.
std::span<const EmbeddedArt> EmbeddedPictures();
// The twenty-two article pages: "intro" 1-4, "arti" 1-4, "packs" 1-14.
std::span<const EmbeddedArt> EmbeddedArticles();

}  // namespace obelisk::reader
