// What a mode remembers between its menu, its list and the viewer. The
// plain mode and the show mode each keep their own.
#pragma once

#include <cstdint>
#include <string>

namespace obelisk::reader {

inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;
inline constexpr std::uint8_t kKeyUp = 72;    // scan code of cursor up, also 'H'
inline constexpr std::uint8_t kKeyDown = 80;  // scan code of cursor down, also 'P'

struct ReaderState {
  std::int16_t Selection = 0;     // the highlighted menu item or list entry
  std::uint8_t LastKey = 0;       // the key that ended the last menu or list
  std::int16_t MainChoice = 0;    // 1 intro, 2 artcles, 3 reviews, 4 leave
  std::string SectionTag;         // "intro", "arti" or "packs"
  std::uint8_t SectionLimit = 0;  // entries the section's list offers
  std::int16_t EntryNumber = 0;   // the entry the list returned
};

}  // namespace obelisk::reader
