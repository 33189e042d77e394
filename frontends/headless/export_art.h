// --export-art: the pictures and article pages carried in the program, as
// stored and as the display shows them.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/render.h"
#include "reader/art/embedded.h"

namespace obelisk::headless {

// Renders `height` rows of 80-column cells (character then attribute) in
// the default font and palette, as many rows tall as the art is: a tall
// page is drawn 25 rows at a time and the pieces stacked.
void RenderArt(std::span<const std::uint8_t> cells, int width, int height, Image& out);

// The piece as text-mode art viewers read it: its 80-column cells alone (no
// header, no stored record), an end-of-file byte and a SAUCE record of data
// type BinaryText for its width, with title, author, group and date, the
// 9-dot font flag, and the iCE colour flag when a cell's attribute has the
// blink bit set.
std::vector<std::uint8_t> ViewerCopy(const reader::EmbeddedArt& art);

// Writes NAME.bin (the stored file), NAME.viewer.bin (ViewerCopy) and
// NAME.png for every embedded picture and article page into `dir`, which is
// made if missing. 0 when all were written, else 1 with the reason on `err`.
int ExportArt(const std::string& dir, std::ostream& err);

}  // namespace obelisk::headless
