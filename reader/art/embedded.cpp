/*
 * Binds each embedded .bin, known only by its start and end symbols, to a name, its cell
 * dimensions and the offset of its cells, in two fixed tables. EmbeddedPictures() and
 * EmbeddedArticles() hand these tables out as spans. The catalogue indexes pictures by ScreenName
 * value and articles by section order, so the entries here must stay in those orders.
 */
#include "reader/art/embedded.h"

#include <array>

// Start and end of each embedded .bin (see reader/CMakeLists.txt).
#define OBELISK_ART(symbol)                          \
  extern "C" const std::uint8_t obelisk_art_##symbol[]; \
  extern "C" const std::uint8_t obelisk_art_##symbol##_end[];
// Each use declares two arrays whose addresses OBELISK_FILE takes as the start and the end of one
// file's bytes.
OBELISK_ART(PlainScreen1)
OBELISK_ART(PlainScreen2)
OBELISK_ART(PlainScreen3)
OBELISK_ART(ShowScreen1)
OBELISK_ART(ShowScreen2)
OBELISK_ART(ShowScreen3)
OBELISK_ART(ShowScreen4)
OBELISK_ART(ShowScreen5)
OBELISK_ART(ShowScreen6)
OBELISK_ART(ShowScreen7)
OBELISK_ART(SetupScreen)
OBELISK_ART(ViewerFrame)
OBELISK_ART(GameScreen)
OBELISK_ART(intro_1)
OBELISK_ART(intro_2)
OBELISK_ART(intro_3)
OBELISK_ART(intro_4)
OBELISK_ART(arti_1)
OBELISK_ART(arti_2)
OBELISK_ART(arti_3)
OBELISK_ART(arti_4)
OBELISK_ART(packs_1)
OBELISK_ART(packs_2)
OBELISK_ART(packs_3)
OBELISK_ART(packs_4)
OBELISK_ART(packs_5)
OBELISK_ART(packs_6)
OBELISK_ART(packs_7)
OBELISK_ART(packs_8)
OBELISK_ART(packs_9)
OBELISK_ART(packs_10)
OBELISK_ART(packs_11)
OBELISK_ART(packs_12)
OBELISK_ART(packs_13)
OBELISK_ART(packs_14)
#undef OBELISK_ART

namespace obelisk::reader {
namespace {

// The span covers the file as stored, from its start symbol up to its end symbol; height and
// cells_offset, not the span's size, bound the cells read from it.
#define OBELISK_FILE(symbol) \
  std::span<const std::uint8_t>(obelisk_art_##symbol, obelisk_art_##symbol##_end)

// Pictures carry a 6-byte header, except GameScreen. The two tall intro
// pages are pictures of 43 rows; the other pages are bare lines followed by
// a SAUCE record, which `height` leaves out.
const std::array<EmbeddedArt, 13> kPictures = {{
    {"PlainScreen1", OBELISK_FILE(PlainScreen1), 80, 25, 6},
    {"PlainScreen2", OBELISK_FILE(PlainScreen2), 80, 25, 6},
    {"PlainScreen3", OBELISK_FILE(PlainScreen3), 80, 25, 6},
    {"ShowScreen1", OBELISK_FILE(ShowScreen1), 80, 25, 6},
    {"ShowScreen2", OBELISK_FILE(ShowScreen2), 80, 25, 6},
    {"ShowScreen3", OBELISK_FILE(ShowScreen3), 80, 25, 6},
    {"ShowScreen4", OBELISK_FILE(ShowScreen4), 80, 25, 6},
    {"ShowScreen5", OBELISK_FILE(ShowScreen5), 80, 25, 6},
    {"ShowScreen6", OBELISK_FILE(ShowScreen6), 80, 25, 6},
    {"ShowScreen7", OBELISK_FILE(ShowScreen7), 80, 25, 6},
    {"SetupScreen", OBELISK_FILE(SetupScreen), 80, 25, 6},
    {"ViewerFrame", OBELISK_FILE(ViewerFrame), 80, 25, 6},
    {"GameScreen", OBELISK_FILE(GameScreen), 80, 25, 0},
}};

// The order must match the catalogue's sections: intro at 0-3, arti at 4-7 and packs at 8-21. The
// two 43-row intro pages skip a 6-byte header, and the rest have their cells at 0. packs-14, with
// 164 lines, spans 164 × 160 = 26240 bytes of cells.
const std::array<EmbeddedArt, 22> kArticles = {{
    {"intro-1", OBELISK_FILE(intro_1), 80, 43, 6},
    {"intro-2", OBELISK_FILE(intro_2), 80, 43, 6},
    {"intro-3", OBELISK_FILE(intro_3), 80, 25, 0},
    {"intro-4", OBELISK_FILE(intro_4), 80, 19, 0},
    {"arti-1", OBELISK_FILE(arti_1), 80, 67, 0},
    {"arti-2", OBELISK_FILE(arti_2), 80, 63, 0},
    {"arti-3", OBELISK_FILE(arti_3), 80, 36, 0},
    {"arti-4", OBELISK_FILE(arti_4), 80, 74, 0},
    {"packs-1", OBELISK_FILE(packs_1), 80, 30, 0},
    {"packs-2", OBELISK_FILE(packs_2), 80, 35, 0},
    {"packs-3", OBELISK_FILE(packs_3), 80, 24, 0},
    {"packs-4", OBELISK_FILE(packs_4), 80, 22, 0},
    {"packs-5", OBELISK_FILE(packs_5), 80, 58, 0},
    {"packs-6", OBELISK_FILE(packs_6), 80, 58, 0},
    {"packs-7", OBELISK_FILE(packs_7), 80, 73, 0},
    {"packs-8", OBELISK_FILE(packs_8), 80, 42, 0},
    {"packs-9", OBELISK_FILE(packs_9), 80, 121, 0},
    {"packs-10", OBELISK_FILE(packs_10), 80, 59, 0},
    {"packs-11", OBELISK_FILE(packs_11), 80, 67, 0},
    {"packs-12", OBELISK_FILE(packs_12), 80, 129, 0},
    {"packs-13", OBELISK_FILE(packs_13), 80, 60, 0},
    {"packs-14", OBELISK_FILE(packs_14), 80, 164, 0},
}};

#undef OBELISK_FILE

}  // namespace

// Both return views of the static tables, so the spans stay valid for the whole run.
std::span<const EmbeddedArt> EmbeddedPictures() { return kPictures; }
std::span<const EmbeddedArt> EmbeddedArticles() { return kArticles; }

}  // namespace obelisk::reader
