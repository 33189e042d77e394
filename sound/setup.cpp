/*
 * Runs the first-start sound setup. When SOUND.CFG cannot be read in full, five menu pages on the
 * setup backdrop ask for card, port, IRQ line, DMA channel and mixing rate, and the answers are
 * written back as the config. Each page fills the MenuList in SetupState and hands a copy to
 * ChooseFromMenu, which draws at the cursor and returns a 1-based pick; the pick is then mapped to
 * a config value. Palette entries 4 and 5 carry the list's colours, so a page change fades them to
 * black, redraws, then restores them. Choosing no card skips pages 2 to 5.
 */
#include "sound/setup.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "platform/machine.h"
#include "reader/art/catalogue.h"
#include "sound/data_file.h"
#include "video/palette.h"
#include "video/screen.h"

namespace obelisk::sound {
namespace {

// Every item is 24 characters: the lists stand at columns 27-50, the blank
// band the setup backdrop leaves for them.
constexpr std::string_view kCardItems[] = {
    "          None          ", "      Sound Blasta      ", "Sound Blasta Two.Zer0one",
    "    Sound Blasta Pro    ", "    Sound Blasta 16!    ", "   Gravis  Ultras0und   ",
};
// Port item n stands for 0x210 + 0x10 × (n - 1), worked out where the pick is taken, so this list
// must keep steps of 0x10 from 0x210.
constexpr std::string_view kPortItems[] = {
    "       port 0x210       ", "       port 0x220       ", "       port 0x230       ",
    "       port 0x240       ", "       port 0x250       ", "       port 0x260       ",
    "       port 0x270       ", "       port 0x280       ",
};
constexpr std::string_view kIrqItems[] = {
    "         irq 02         ", "         irq 03         ", "         irq 05         ",
    "         irq 07         ", "         irq 10         ", "         irq 11         ",
    "         irq 12         ", "         irq 15         ",
};
constexpr std::string_view kDmaItems[] = {
    "         dma  0         ", "         dma  1         ", "         dma  3         ",
};
constexpr std::string_view kRateItems[] = {
    "        8000  Hz        ", "        12000 Hz        ", "        16000 Hz        ",
    "        20000 Hz        ", "        22000 Hz        ", "        28000 Hz        ",
    "        36000 Hz        ", "        44100 Hz        ",
};

// Value tables for the IRQ, DMA and rate lists: item n of each list stands for entry n - 1 here,
// so each table must keep its list's order and length.
constexpr std::uint8_t kIrqLines[] = {2, 3, 5, 7, 10, 11, 12, 15};
constexpr std::uint8_t kDmaChannels[] = {0, 1, 3};
constexpr std::uint16_t kRates[] = {8000, 12000, 16000, 20000, 22000, 28000, 36000, 44100};

// The original Sound Blaster and the Pro mix at most 22050 Hz.
constexpr std::uint16_t kSlowCardRateLimit = 22050;

// The list's colours as the pages show them; they fade to black between
// pages and at the end.
constexpr DacColour kBlack{0, 0, 0};
constexpr DacColour kListText{0, 38, 38};       // text colour 4: teal
constexpr DacColour kListHighlight{0, 0, 38};   // text colour 5: dark blue
constexpr std::uint8_t kListTextEntry = 4;
constexpr std::uint8_t kListHighlightEntry = 5;
constexpr std::uint8_t kFadeOutSteps = 30;
constexpr std::uint8_t kFadeOutDelayMs = 30;

// Where the page number and the list go on the backdrop.
constexpr std::uint8_t kPageDigitColumn = 9, kPageDigitRow = 9;
constexpr std::uint8_t kPageDigitColour = 11;
constexpr std::uint8_t kListColumn = 27, kListRow = 15;

constexpr std::uint8_t kKeyEnter = 13;
constexpr std::uint8_t kScanF1 = 59;
constexpr std::uint8_t kScanUp = 72;
constexpr std::uint8_t kScanDown = 80;

// Maps a 1-based pick to its table entry, clamped into the table. ChooseFromMenu only returns 1 to
// the list's count, so the clamp matters only when a list and its table differ in length. Example:
// IRQ pick 3 gives kIrqLines[2], which is 5.
template <std::size_t N>
std::uint8_t PickedByte(const std::uint8_t (&values)[N], std::int16_t pick) {
  return values[std::clamp<std::size_t>(static_cast<std::size_t>(pick - 1), 0, N - 1)];
}

// Sets the count and copies each item, so the MenuList's item slots must hold every entry: eight
// at most for these lists.
void FillList(MenuList& menu, std::span<const std::string_view> items) {
  menu.count = static_cast<std::int16_t>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) menu.items[i] = std::string(items[i]);
}

// Redraws the whole setup screen and writes the page number at column 9, row 9. The cursor is left
// after the digit, so callers must place it again for the list.
void DrawBackdrop(Machine& machine, char page_digit) {
  reader::CopyScreenImage(machine, reader::ScreenName::SetupScreen);
  video::PlaceCursor(machine, kPageDigitColumn, kPageDigitRow);
  machine.console().TextColor(kPageDigitColour);
  machine.console().WriteChar(page_digit);
}

// Fades the highlight entry first, then the text entry. Each fade runs over 30 steps, 30 ms apart,
// so the list goes dark one colour at a time.
void FadeListOut(video::Palette& palette) {
  palette.FadeDacEntry(kListHighlightEntry, kListHighlight, kBlack, kFadeOutSteps, kFadeOutDelayMs, 1);
  palette.FadeDacEntry(kListTextEntry, kListText, kBlack, kFadeOutSteps, kFadeOutDelayMs, 1);
}

// The first page comes in with the backdrop's fade; every later one
// replaces the list while its colours are black, then brings them back at
// once.
std::int16_t ChangePage(Machine& machine, video::Palette& palette, SetupState& state, char page_digit,
                        std::span<const std::string_view> items) {
  FadeListOut(palette);
  video::ClearVideoMemory(machine);
  DrawBackdrop(machine, page_digit);
  video::PlaceCursor(machine, kListColumn, kListRow);
  FillList(state.menu, items);
  // Restored in one step before the new list is drawn, so the list appears at once in full colour
  // and not through a fade.
  palette.FadeDacEntry(kListTextEntry, kBlack, kListText, 1, 1, 1);
  palette.FadeDacEntry(kListHighlightEntry, kBlack, kListHighlight, 1, 1, 1);
  state.pick = ChooseFromMenu(machine, state.menu);
  // ChooseFromMenu returns with the background still set to the highlight colour. Resetting it
  // here keeps later output on black.
  machine.console().TextBackground(0);
  return state.pick;
}

void WriteSoundConfig(Machine& machine, SoundConfig& config) {
  // Creating, writing and closing are not checked: a write-protected or
  // full disk leaves no usable file, and the next start asks again.
  Dos& dos = machine.dos();
  const DosResult<std::uint16_t> created = dos.Create(kSoundConfigName);
  if (!created.ok()) return;
  dos.Write(created.value, config.bytes());
  dos.Close(created.value);
}

}  // namespace

void RunSoundSetup(Machine& machine, video::Palette& palette, SetupState& state) {
  // A SOUND.CFG that opens and yields all 8 bytes ends setup at once. A missing, read-only or
  // short file runs it.
  if (!LoadSoundConfig(machine, state.scratch)) return;

  Console& console = machine.console();
  video::HideCursor(machine);
  // The whole palette fades around the backdrop swap. The two list entries are then set outright,
  // because the first page does not fade them in.
  palette.FadeOut(25);
  video::ClearVideoMemory(machine);
  console.TextBackground(0);
  reader::CopyScreenImage(machine, reader::ScreenName::SetupScreen);
  palette.FadeIn(25);
  palette.SetDacEntry(kListTextEntry, kListText.r, kListText.g, kListText.b);
  palette.SetDacEntry(kListHighlightEntry, kListHighlight.r, kListHighlight.g, kListHighlight.b);

  SoundConfig& config = state.working;
  video::PlaceCursor(machine, kPageDigitColumn, kPageDigitRow);
  console.TextColor(kPageDigitColour);
  console.WriteChar('1');
  video::PlaceCursor(machine, kListColumn, kListRow);
  FillList(state.menu, kCardItems);
  state.pick = ChooseFromMenu(machine, state.menu);
  console.TextBackground(0);
  // The pick minus one is the card type, so the order of kCardItems must follow CardType's
  // numbering.
  config.card_type = static_cast<std::uint8_t>(state.pick - 1);

  if (config.card_type == static_cast<std::uint8_t>(CardType::kNone)) {
    // No card: settings that any later choice of card would start with.
    config.base_port = 0x220;
    config.irq = 5;
    config.dma = 1;
    config.rate_hz = 44100;
  } else {
    const std::int16_t port_pick = ChangePage(machine, palette, state, '2', kPortItems);
    // No clamp is needed here, because the pick is 1 to 8: pick 3 gives 0x230 and pick 8 gives
    // 0x280.
    config.base_port = static_cast<std::uint16_t>(0x210 + 0x10 * (port_pick - 1));
    config.irq = PickedByte(kIrqLines, ChangePage(machine, palette, state, '3', kIrqItems));
    config.dma = PickedByte(kDmaChannels, ChangePage(machine, palette, state, '4', kDmaItems));
    const std::int16_t rate_pick = ChangePage(machine, palette, state, '5', kRateItems);
    // Example: pick 8 gives 44100 Hz.
    config.rate_hz = kRates[std::clamp(rate_pick - 1, 0, static_cast<int>(std::size(kRates)) - 1)];
    const auto card = static_cast<CardType>(config.card_type);
    // Example: 44100 Hz or 28000 Hz on a Sound Blaster Pro becomes 22050 Hz, while 22000 Hz stays
    // as picked.
    if ((card == CardType::kSoundBlaster || card == CardType::kSoundBlasterPro) &&
        config.rate_hz >= kSlowCardRateLimit) {
      config.rate_hz = kSlowCardRateLimit;
    }
  }

  // The config is written on both paths, so a machine set to no card is not asked again. The list
  // colours end faded to black.
  WriteSoundConfig(machine, config);
  FadeListOut(palette);
}

// The list is taken by value, so the padding below changes only this copy. Drawing starts at the
// cursor's current position, with item n on row y + n - 1.
std::int16_t ChooseFromMenu(Machine& machine, MenuList list) {
  Console& console = machine.console();
  // A count of 0 or less still shows one item, and a count above kMaxItems is cut, so the
  // selection never leaves the range 1 to count.
  const std::int16_t count = std::clamp<std::int16_t>(list.count, 1, MenuList::kMaxItems);
  const auto x = static_cast<std::uint8_t>(console.WhereX());
  const auto y = static_cast<std::uint8_t>(console.WhereY());
  auto place = [&](std::int16_t item) {
    video::PlaceCursor(machine, x, static_cast<std::uint8_t>(y + item - 1));
  };
  auto item_text = [&](std::int16_t item) -> const std::string& {
    return list.items[static_cast<std::size_t>(item - 1)];
  };

  console.TextColor(static_cast<std::uint8_t>(list.text_colour & 0xFF));
  console.TextBackground(0);
  std::size_t longest = 0;
  for (std::int16_t i = 1; i <= count; ++i) {
    place(i);
    console.WriteLine(item_text(i));
    longest = std::max(longest, item_text(i).size());
  }
  // Padded only now: the first drawing shows each item as it was given.
  for (std::int16_t i = 0; i < count; ++i) list.items[static_cast<std::size_t>(i)].resize(longest, ' ');

  std::int16_t selected = 1;
  std::int16_t previous = 0;
  for (;;) {
    // Keys typed during the redraw are dropped, so one keypress moves the bar by only one step.
    video::FlushKeyboard(machine);
    if (previous != 0) {
      place(previous);
      console.TextBackground(0);
      console.WriteLine(item_text(previous));
    }
    place(selected);
    console.TextBackground(static_cast<std::uint8_t>(list.highlight_colour & 0xFF));
    console.WriteLine(item_text(selected));

    for (bool moved = false; !moved;) {
      // Enter returns the selection and any other ordinary key is ignored. A 0 starts an extended
      // key whose scan code is read next: F1 also returns, while Up and Down move the bar with
      // wrap-around (Up from item 1 goes to count). Other scan codes are ignored.
      const std::uint8_t key = console.ReadKey();
      if (key == kKeyEnter) return selected;
      if (key != 0) continue;
      const std::uint8_t scan = console.ReadKey();
      if (scan == kScanF1) return selected;
      if (scan == kScanUp) {
        previous = selected;
        selected = selected == 1 ? count : static_cast<std::int16_t>(selected - 1);
        moved = true;
      } else if (scan == kScanDown) {
        previous = selected;
        selected = selected == count ? 1 : static_cast<std::int16_t>(selected + 1);
        moved = true;
      }
    }
  }
}

// Returns true on failure: the file is missing, read-only (the open asks for read and write) or
// shorter than 8 bytes. A short read leaves config partly overwritten.
bool LoadSoundConfig(Machine& machine, SoundConfig& config) {
  DataFile file;
  if (OpenDataFile(machine, file, kSoundConfigName)) return true;
  const std::uint16_t read = ReadDataBlock(machine, file, config.bytes(), 8);
  CloseDataFile(machine, file);
  return read != 8;
}

}  // namespace obelisk::sound
