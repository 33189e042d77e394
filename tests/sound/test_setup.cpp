// The sound setup: the pick list, the five pages and what SOUND.CFG holds
// after them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "reader/art/catalogue.h"
#include "sound/setup.h"
#include "tests/sound/fixture.h"
#include "video/palette.h"
#include "video/screen.h"
#include "video/timing.h"

namespace obelisk::sound {
namespace {

using testing::AttributeAt;
using testing::Bytes;
using testing::IssueDir;
using testing::KeyHost;
using testing::ScreenText;

constexpr std::uint8_t kItemAttr = 0x04;       // colour 4 on 0
constexpr std::uint8_t kHighlightAttr = 0x54;  // colour 4 on 5

// The longest item has 13 characters, which sets the width that padded redraws use.
MenuList ThreeItems() {
  MenuList list;
  list.count = 3;
  list.items[0] = "short";
  list.items[1] = "a longer item";
  list.items[2] = "mid";
  list.text_colour = 4;
  list.highlight_colour = 5;
  return list;
}

class ChooseFromMenuTest : public ::testing::Test {
 protected:
  // The host feeds keys and runs checks at key waits. It is detached again in the destructor body,
  // before `host`, which is declared after `machine`, is destroyed.
  ChooseFromMenuTest() : machine(testing::TestConfig(dir.path())) { machine.SetHost(&host); }
  ~ChooseFromMenuTest() override { machine.SetHost(nullptr); }

  // The list is drawn from the cursor, so the items sit at column 27 on rows 15 to 17. The result
  // is the 1-based item number.
  std::int16_t Choose(MenuList list = ThreeItems()) {
    video::PlaceCursor(machine, 27, 15);
    return ChooseFromMenu(machine, std::move(list));
  }

  IssueDir dir;
  Machine machine;
  KeyHost host;
};

struct KeyCase {
  const char* what;
  std::vector<Keystroke> keys;
  std::int16_t chosen;
};

TEST_F(ChooseFromMenuTest, KeysMoveTheHighlightAndAccept) {
  const Keystroke kCharH = *keys::ForCharacter('H');  // 72, as the Up key's scan code
  const Keystroke kCharP = *keys::ForCharacter('P');  // 80, as Down's
  // Of the keys in the last case, only the final Down moves the highlight, so Enter returns item
  // 2.
  const KeyCase cases[] = {
      {"Enter takes the first item", {keys::kEnter}, 1},
      {"F1 is Enter", {keys::kF1}, 1},
      {"F1 after a move", {keys::kDown, keys::kF1}, 2},
      {"Up on the first wraps to the last", {keys::kUp, keys::kEnter}, 3},
      {"Down on the last wraps to the first", {keys::kDown, keys::kDown, keys::kDown, keys::kEnter}, 1},
      {"other keys do nothing",
       {keys::kSpace, keys::kEsc, kCharH, kCharP, keys::kLeft, keys::kPgDn, keys::kDown, keys::kEnter},
       2},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (Keystroke k : c.keys) host.Press(k);
    EXPECT_EQ(Choose(), c.chosen);
    // All cases share one host, and used_up confirms that each case consumed all its keys, so none
    // spill into the next case.
    EXPECT_TRUE(host.used_up());
  }
}

TEST_F(ChooseFromMenuTest, KeysTypedAheadAreDiscardedAtEachRedraw) {
  // Before the first highlight...
  machine.bios().PressKey(keys::kDown);
  machine.bios().PressKey(keys::kDown);
  host.Press(keys::kEnter);
  EXPECT_EQ(Choose(), 1);

  // ...and after every move: the second Down of a pair is lost.
  host.Type({keys::kDown, keys::kDown}).Press(keys::kEnter);
  EXPECT_EQ(Choose(), 2);
}

TEST_F(ChooseFromMenuTest, FirstDrawingIsUnpaddedLaterOnesPadded) {
  // Then queues a check that runs when the menu next waits for a key.
  host.Then([](Machine& m) {
    // Item 1 is highlighted, padded to 13 characters; item 3 stands as
    // given, with the cells after it untouched.
    EXPECT_EQ(ScreenText(m, 27, 15, 13), "short        ");
    // Columns 27 to 39 are the 13 cells of the padded width.
    for (int col = 27; col < 40; ++col) EXPECT_EQ(AttributeAt(m, col, 15), kHighlightAttr) << col;
    EXPECT_EQ(ScreenText(m, 27, 16, 13), "a longer item");
    EXPECT_EQ(AttributeAt(m, 27, 16), kItemAttr);
    EXPECT_EQ(ScreenText(m, 27, 17, 3), "mid");
    EXPECT_EQ(AttributeAt(m, 29, 17), kItemAttr);
    // Column 30 is just past "mid" and keeps attribute 0x07.
    EXPECT_EQ(AttributeAt(m, 30, 17), 0x07);
  });
  host.Press(keys::kUp).Then([](Machine& m) {
    // Item 1 is drawn again unhighlighted, now padded; item 3 highlighted.
    for (int col = 27; col < 40; ++col) {
      EXPECT_EQ(AttributeAt(m, col, 15), kItemAttr) << col;
      EXPECT_EQ(AttributeAt(m, col, 17), kHighlightAttr) << col;
    }
    EXPECT_EQ(ScreenText(m, 27, 17, 13), "mid          ");
  });
  host.Press(keys::kEnter);
  // Up from the first item wraps to the third.
  EXPECT_EQ(Choose(), 3);
  // The highlight's background is left for the caller to reset.
  EXPECT_EQ(machine.console().text_attr(), kHighlightAttr);
}

// --- The pages -------------------------------------------------------------------

class SoundSetupTest : public ::testing::Test {
 protected:
  // `timing` is declared before `palette`, which takes it, so `timing` is built first.
  SoundSetupTest() : machine(testing::TestConfig(dir.path())), timing(machine), palette(machine, timing) {
    machine.SetHost(&host);
  }
  ~SoundSetupTest() override { machine.SetHost(nullptr); }

  void Run() { RunSoundSetup(machine, palette, state); }
  Bytes StoredConfig() const { return dir.Read(kSoundConfigName); }

  IssueDir dir;
  Machine machine;
  video::Timing timing;
  video::Palette palette;
  KeyHost host;
  SetupState state;
};

Bytes ConfigBytes(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

struct SetupCase {
  const char* what;
  std::vector<int> downs;  // Down presses on each page before Enter
  Bytes stored;
};

// The stored bytes are the card, a byte that is zero in every case, the port as a little-endian
// word, IRQ, DMA, and the rate as a little-endian word. The port steps by 0x10 from 0x210, so 3
// Downs give 0x240, stored as 0x40 0x02. None stores the defaults of the skipped pages: 0x220, IRQ
// 5, DMA 1 and 44100 Hz (0xAC44). Cards 1 and 3 store 22050 (0x5622) for any rate picked above it.
TEST_F(SoundSetupTest, PicksGiveTheStoredBytes) {
  const SetupCase cases[] = {
      {"none skips the other pages", {0}, ConfigBytes({0, 0, 0x20, 0x02, 5, 1, 0x44, 0xAC})},
      {"Sound Blaster 44100 Hz mixes at 22050", {1, 1, 2, 1, 7}, ConfigBytes({1, 0, 0x20, 0x02, 5, 1, 0x22, 0x56})},
      {"Sound Blaster 20000 Hz keeps it", {1, 0, 0, 0, 3}, ConfigBytes({1, 0, 0x10, 0x02, 2, 0, 0x20, 0x4E})},
      {"Sound Blaster Pro 22000 Hz keeps it", {3, 0, 0, 0, 4}, ConfigBytes({3, 0, 0x10, 0x02, 2, 0, 0xF0, 0x55})},
      {"Sound Blaster Pro 28000 Hz mixes at 22050", {3, 0, 0, 0, 5}, ConfigBytes({3, 0, 0x10, 0x02, 2, 0, 0x22, 0x56})},
      {"Sound Blaster 2.0 keeps 44100", {2, 0, 0, 0, 7}, ConfigBytes({2, 0, 0x10, 0x02, 2, 0, 0x44, 0xAC})},
      {"Sound Blaster 16 keeps 44100", {4, 0, 0, 0, 7}, ConfigBytes({4, 0, 0x10, 0x02, 2, 0, 0x44, 0xAC})},
      {"UltraSound 0x240 IRQ 11 DMA 1 44100", {5, 3, 5, 1, 7}, ConfigBytes({5, 0, 0x40, 0x02, 0x0B, 1, 0x44, 0xAC})},
      {"the last items: 0x280, IRQ 15, DMA 3", {4, 7, 7, 2, 0}, ConfigBytes({4, 0, 0x80, 0x02, 0x0F, 3, 0x40, 0x1F})},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is removed each round, because a readable one would make the setup ask nothing and
    // leave the picks unused.
    std::filesystem::remove(dir.path() / kSoundConfigName);
    state = SetupState{};
    for (int downs : c.downs) testing::Pick(host, downs);
    Run();
    EXPECT_TRUE(host.used_up());
    EXPECT_EQ(StoredConfig(), c.stored);
  }
}

TEST_F(SoundSetupTest, PagesShowTheirNumberAndListOverTheBackdrop) {
  // Rows are compared whole: 160 bytes hold 80 cells of character and attribute, and rows are
  // counted from 1.
  const auto backdrop = reader::ScreenCells(reader::ScreenName::SetupScreen);
  auto backdrop_row = [&](int row) {
    return Bytes(backdrop.begin() + (row - 1) * 160, backdrop.begin() + row * 160);
  };
  auto screen_row = [](Machine& m, int row) {
    return Bytes(m.vga().text().begin() + (row - 1) * 160, m.vga().text().begin() + row * 160);
  };
  // Each page's check runs at its first key wait, before any Down. The first item is highlighted,
  // and the item `rows - 1` below it, the last in the list, is not.
  auto expect_page = [&](char digit, int first_row, const std::string& first_item, int rows) {
    return [=](Machine& m) {
      SCOPED_TRACE(std::string("page ") + digit);
      EXPECT_EQ(ScreenText(m, 9, 9, 1), std::string(1, digit));
      EXPECT_EQ(AttributeAt(m, 9, 9) & 0x0F, 11);
      EXPECT_EQ(ScreenText(m, 27, first_row, 24), first_item);
      EXPECT_EQ(AttributeAt(m, 27, first_row), kHighlightAttr);
      EXPECT_EQ(AttributeAt(m, 27, first_row + rows - 1), kItemAttr);
      EXPECT_EQ(m.vga().dac(4), (DacColour{0, 38, 38}));
      EXPECT_EQ(m.vga().dac(5), (DacColour{0, 0, 38}));
      for (int row : {1, 8, 14, 23, 25}) EXPECT_EQ(screen_row(m, row), backdrop_row(row)) << row;
    };
  };
  host.Then(expect_page('1', 15, "          None          ", 6));
  // 5 picks the UltraSound, so all five pages follow; picking None would skip them.
  testing::Pick(host, 5);
  host.Then(expect_page('2', 15, "       port 0x210       ", 8));
  testing::Pick(host, 0);
  host.Then(expect_page('3', 15, "         irq 02         ", 8));
  testing::Pick(host, 0);
  host.Then(expect_page('4', 15, "         dma  0         ", 3));
  testing::Pick(host, 0);
  host.Then(expect_page('5', 15, "        8000  Hz        ", 8));
  testing::Pick(host, 0);
  Run();
  EXPECT_TRUE(host.used_up());
  // The list's colours sink to black at the end; the backdrop stays.
  EXPECT_EQ(machine.vga().dac(4), (DacColour{0, 0, 0}));
  EXPECT_EQ(machine.vga().dac(5), (DacColour{0, 0, 0}));
  EXPECT_EQ(screen_row(machine, 1), backdrop_row(1));
}

TEST_F(SoundSetupTest, ReadableFileAsksNothing) {
  // LoadSoundConfig returns false when it has read a full record. The second file's two extra
  // bytes are neither copied into the record nor removed from the file.
  for (const Bytes& file : {ConfigBytes({4, 0, 0x20, 0x02, 5, 1, 0x44, 0xAC}),
                            ConfigBytes({5, 0, 0x40, 0x02, 0x0B, 1, 0x44, 0xAC, 0x99, 0x98})}) {
    dir.Write(kSoundConfigName, file);
    const auto text_before = machine.vga().text();
    const DacColour dac4_before = machine.vga().dac(4);
    const Ticks before = machine.Now();
    Run();  // the host has no keys: any key wait fails the test
    EXPECT_EQ(machine.vga().text(), text_before);
    EXPECT_EQ(machine.vga().dac(4), dac4_before);
    EXPECT_LT(machine.Now() - before, TicksFromMs(1));
    EXPECT_EQ(StoredConfig(), file);

    SoundConfig config;
    EXPECT_FALSE(LoadSoundConfig(machine, config));
    EXPECT_EQ(Bytes(config.bytes().begin(), config.bytes().end()), file.substr(0, 8));
  }
  EXPECT_EQ(machine.dos().open_files(), 0u);
}

TEST_F(SoundSetupTest, ShortFileCountsAsAbsentAndIsReplaced) {
  // Five bytes fall short of the record. The load copies what came and still reports the file as
  // absent. The setup then asks, and stores the full record of the None pick.
  dir.Write(kSoundConfigName, ConfigBytes({4, 0, 0x20, 0x02, 5}));
  SoundConfig config;
  config.rate_hz = 0x1234;
  EXPECT_TRUE(LoadSoundConfig(machine, config));
  EXPECT_EQ(config.card_type, 4);  // the five bytes that came are in
  EXPECT_EQ(config.irq, 5);
  // The rate lies past the five bytes, so it keeps its earlier value.
  EXPECT_EQ(config.rate_hz, 0x1234);

  testing::Pick(host, 0);
  Run();
  EXPECT_EQ(StoredConfig(), ConfigBytes({0, 0, 0x20, 0x02, 5, 1, 0x44, 0xAC}));
}

TEST_F(SoundSetupTest, ReadOnlyFileCountsAsAbsentAndStaysAsItWas) {
  const Bytes file = ConfigBytes({4, 0, 0x20, 0x02, 5, 1, 0x44, 0xAC});
  dir.Write(kSoundConfigName, file);
  ::chmod((dir.path() / kSoundConfigName).c_str(), 0444);
  SoundConfig config;
  // Unlike the short file, nothing is copied, and card_type stays 0.
  EXPECT_TRUE(LoadSoundConfig(machine, config));
  EXPECT_EQ(config.card_type, 0);

  testing::Pick(host, 0);
  Run();  // writing fails silently
  EXPECT_TRUE(host.used_up());
  // Writing failed, so the file is unchanged.
  EXPECT_EQ(StoredConfig(), file);
  EXPECT_EQ(machine.dos().open_files(), 0u);
}

TEST_F(SoundSetupTest, MissingFileLeavesTheRecordUntouched) {
  SoundConfig config;
  config.card_type = 9;
  EXPECT_TRUE(LoadSoundConfig(machine, config));
  // A missing file changes no field, so card_type keeps 9.
  EXPECT_EQ(config.card_type, 9);
}

}  // namespace
}  // namespace obelisk::sound
