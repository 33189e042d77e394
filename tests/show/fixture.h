// Shared by the show-mode tests: a small PC on a temporary copy of the
// issue's own files, a host that answers the program's key waits from a
// script, and readers of the text screen.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "show/show_state.h"
#include "tests/support/screen.h"

namespace obelisk::show::testing {

// SOUND.CFG for the card "none" as the setup stores it, but at the lowest
// rate: the music runs (levels move) for the least rendering.
std::string SilentConfig();
// SOUND.CFG for a card, port 220h, IRQ 5, DMA 1, 22050 Hz.
std::string CardConfig(CardType card);

// The issue's files copied into a fresh temporary directory (removed with
// the object), SOUND.CFG written unless `sound_cfg` is empty.
class IssueCopy {
 public:
  explicit IssueCopy(std::optional<std::string> sound_cfg = SilentConfig());
  ~IssueCopy();
  IssueCopy(const IssueCopy&) = delete;
  IssueCopy& operator=(const IssueCopy&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void Remove(const std::string& name) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

MachineConfig TestConfig(const IssueCopy& issue, bool audio_device = true);

// Steps run at the program's key waits, in order, until one of them has
// put a key into the buffer. When the script is used up while the program
// waits for a key, the program ends with exit code 124.
class ScriptHost : public Host {
 public:
  static constexpr int kScriptUsedUp = 124;
  ScriptHost& Press(Keystroke key);
  ScriptHost& Char(char c);
  ScriptHost& Text(std::string_view text);  // every character, one wait each
  ScriptHost& Type(std::initializer_list<Keystroke> keys);  // all at one wait
  ScriptHost& Then(std::function<void(Machine&)> check);
  ScriptHost& Pause(unsigned ms);  // key waits go by until then

  void OnKeyWait(Machine& machine) override;
  void OnRetrace(Machine& machine) override {
    if (on_retrace) on_retrace(machine);
  }
  std::function<void(Machine&)> on_retrace;
  int key_waits() const { return key_waits_; }

 private:
  enum class Step { kNotYet, kDone, kTyped };
  std::deque<std::function<Step(Machine&)>> steps_;
  int key_waits_ = 0;
};

int RunWith(Machine& machine, ScriptHost& host, const std::function<void(Machine&)>& program);

// The whole program as DOS starts it (start-up, then the show mode).
int RunMagazine(Machine& machine, ScriptHost& host);

// A show mode's state on `machine` with its sound started from the copy's
// SOUND.CFG (setup skipped) and the main menu's backdrop, indicator, bar,
// meters and glyph up as the main loop brings them, without the intro.
struct ShowFixture {
  explicit ShowFixture(Machine& machine);
  std::shared_ptr<TickState> tick;
  std::unique_ptr<ShowState> state;
  void StartSound(Machine& machine);  // the sound start-up
  void MenuUp(Machine& machine);      // the main loop up to the menu, wipe without waits
};

// The visible text screen (B800:0000), 1-based.
using ::obelisk::testing::AttributeAt;
using ::obelisk::testing::CharacterAt;
using ::obelisk::testing::Screen;
using ::obelisk::testing::ScreenText;
std::string Cells(std::span<const std::uint8_t> cells);
struct CursorPosition {
  int column, row;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};
CursorPosition Cursor(Machine& machine);
bool CursorVisible(Machine& machine);

}  // namespace obelisk::show::testing
