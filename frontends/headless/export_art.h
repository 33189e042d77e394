// --export-art: the pictures and article pages carried in the program, as
// stored and as the display shows them.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "platform/render.h"
#include "reader/art/embedded.h"

namespace obelisk::headless {

// Renders `height` rows of 80-column cells (character then attribute) in
// the default font and palette, as many rows tall as the art is: a tall
// page is drawn 25 rows at a time and the pieces stacked.
void RenderArt(std::span<const std::uint8_t> cells, int width, int height, Image& out);

// Writes NAME.bin (the stored file) and NAME.png for every embedded picture
// and article page into `dir`, which is made if missing. 0 when all were
// written, else 1 with the reason on `err`.
int ExportArt(const std::string& dir, std::ostream& err);

}  // namespace obelisk::headless
