// The article viewer both modes use: ViewerFrame with the author and title
// in its header, a 17-line window onto the article in rows 8-24, and the
// page indicator on row 7. The six cursor-block keys scroll (and the
// capital letters that share their codes); Esc or Enter close it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "reader/art/catalogue.h"

namespace obelisk {
class Machine;
}

namespace obelisk::reader {

inline constexpr int kWindowLines = 17;
inline constexpr int kWindowRow = 8;

struct ViewerState {
  std::optional<ArticleImage> ViewImage;  // the page selected last, kept between calls
  std::int16_t ViewTopLine = 0;           // article line (0-based) on row 8
};

void ViewArticle(Machine& machine, ViewerState& state, std::uint8_t page_length,
                 std::string_view tag, std::string_view title, std::string_view author,
                 std::int16_t entry);

// Key characters until one is not 0: an extended key gives its scan code.
std::uint8_t ReadViewerKey(Machine& machine);

// The top line after `key`, for a page of `page_length` lines; always within
// 0 .. max(0, page_length - 17).
std::int16_t ApplyScrollKey(std::uint8_t key, std::int16_t top, std::uint8_t page_length);

// How far through the page the window's last line is, in whole per cent
// (an exact half rounds up), at most 100; 100 for an empty page, which has
// nothing to scroll.
int PagePercentage(int last_line, int page_length);

// Row 7: last line in view, page length, per cent.
void DrawPageIndicator(Machine& machine, std::uint8_t page_length, std::int16_t top);

// `count` lines of the selected page from line `top` into rows 8 on. Lines
// past the end of the page, or with no page selected yet, are blank black.
void ShowArticleWindow(Machine& machine, const ViewerState& state, std::int16_t top, int count);

}  // namespace obelisk::reader
