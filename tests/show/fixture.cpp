/*
 * Sets up show-mode tests by copying the issue's files into a fresh temporary directory,
 * optionally with a SOUND.CFG, and building a MachineConfig that points at it. ScriptHost collects
 * steps with its builder methods before the run; its OnKeyWait consumes them one key wait at a
 * time and ends the program with 124 once they run out. RunWith attaches the host only for the
 * length of one Machine::Run. ShowFixture builds a ShowState that shares its TickState, then can
 * start the sound and bring the main menu up without the intro. The last helpers read the cursor
 * back through the video BIOS.
 */
#include "tests/show/fixture.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include "reader/startup.h"
#include "show/main_menu.h"
#include "show/screen_effects.h"
#include "show/show_mode.h"
#include "video/screen.h"

namespace obelisk::show::testing {

namespace {
// Only the card and the rate vary; port, IRQ and DMA are fixed. The serialised bytes are copied
// into a std::string one for one, so the string may contain zero bytes.
std::string ConfigBytes(CardType card, std::uint16_t rate_hz) {
  SoundConfig config;
  config.card_type = static_cast<std::uint8_t>(card);
  config.base_port = 0x220;
  config.irq = 5;
  config.dma = 1;
  config.rate_hz = rate_hz;
  const auto bytes = config.bytes();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string SilentConfig() { return ConfigBytes(CardType::kNone, 8000); }
std::string CardConfig(CardType card) { return ConfigBytes(card, 22050); }

IssueCopy::IssueCopy(std::optional<std::string> sound_cfg) {
  // The process id together with a per-process counter gives each IssueCopy its own directory,
  // both within one test binary and across binaries running side by side.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("obelisk-show-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Clears anything left under the same name by an earlier run whose process id and counter
  // matched.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(OBELISK_SOURCE_DIR) / "issue")) {
    // Only regular files are copied, so subdirectories of the issue are not present in the copy.
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), path_ / entry.path().filename());
  }
  if (sound_cfg) {
    std::ofstream out(path_ / "SOUND.CFG", std::ios::binary);
    out.write(sound_cfg->data(), static_cast<std::streamsize>(sound_cfg->size()));
    // The stream is checked after the write, so a failed open or a short write both throw.
    if (!out) throw std::runtime_error("cannot write SOUND.CFG");
  }
}

IssueCopy::~IssueCopy() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void IssueCopy::Remove(const std::string& name) const { std::filesystem::remove(path_ / name); }

std::string IssueCopy::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  // A missing or unreadable file gives an empty string, the same result as an empty file.
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

MachineConfig TestConfig(const IssueCopy& issue, bool audio_device) {
  MachineConfig config;
  config.issue_dir = issue.path();
  // A fixed boot time, so each run starts from the same clock.
  config.boot_time = CivilTime{1995, 6, 1, 12, 0, 0};
  config.audio_device = audio_device;
  return config;
}

ScriptHost& ScriptHost::Press(Keystroke key) {
  // Reporting kTyped ends the current key wait, so each Press answers exactly one wait.
  steps_.push_back([key](Machine& m) {
    m.bios().PressKey(key);
    return Step::kTyped;
  });
  return *this;
}

ScriptHost& ScriptHost::Char(char c) {
  const auto key = keys::ForCharacter(c);
  // Throws std::invalid_argument when keys::ForCharacter has no keystroke for the character.
  if (!key) throw std::invalid_argument("no keystroke for that character");
  return Press(*key);
}

ScriptHost& ScriptHost::Text(std::string_view text) {
  for (char c : text) Char(c);
  return *this;
}

ScriptHost& ScriptHost::Type(std::initializer_list<Keystroke> keys) {
  std::vector<Keystroke> all(keys);
  // The keys are pressed in order inside one step, so all of them reach the buffer before the
  // program's next read.
  steps_.push_back([all](Machine& m) {
    for (Keystroke k : all) m.bios().PressKey(k);
    return Step::kTyped;
  });
  return *this;
}

ScriptHost& ScriptHost::Then(std::function<void(Machine&)> check) {
  // kDone lets OnKeyWait go straight on to the next step within the same wait.
  steps_.push_back([check = std::move(check)](Machine& m) {
    check(m);
    return Step::kDone;
  });
  return *this;
}

ScriptHost& ScriptHost::Pause(unsigned ms) {
  // The step lambda is not mutable, so the deadline lives behind a shared pointer. The deadline is
  // fixed when a key wait first reaches this step, not when Pause is called.
  auto until = std::make_shared<std::optional<Ticks>>();
  steps_.push_back([until, ms](Machine& m) {
    if (!*until) *until = m.Now() + TicksFromMs(ms);
    return m.Now() < **until ? Step::kNotYet : Step::kDone;
  });
  return *this;
}

// Runs steps from the front of the queue. A step that reports kNotYet stays queued and the wait
// returns. A finished step is dropped, and the wait returns once a key was typed or is already in
// the buffer. With no steps left the program ends with kScriptUsedUp.
void ScriptHost::OnKeyWait(Machine& machine) {
  ++key_waits_;
  while (!steps_.empty()) {
    const Step step = steps_.front()(machine);
    // A pause not yet over: the wait lets time pass to the next event.
    if (step == Step::kNotYet) return;
    steps_.pop_front();
    if (step == Step::kTyped || !machine.keyboard().empty()) return;
  }
  throw ProgramExit{kScriptUsedUp};
}

int RunWith(Machine& machine, ScriptHost& host, const std::function<void(Machine&)>& program) {
  // The host is set for this run only and cleared once Run returns.
  machine.SetHost(&host);
  const int code = machine.Run(program);
  machine.SetHost(nullptr);
  return code;
}

int RunMagazine(Machine& machine, ScriptHost& host) {
  return RunWith(machine, host, [](Machine& m) { reader::MagazineMain(m); });
}

// The TickState is shared: the fixture keeps one handle and ShowState receives the other.
ShowFixture::ShowFixture(Machine& machine)
    : tick(std::make_shared<TickState>()), state(std::make_unique<ShowState>(machine, tick)) {}

void ShowFixture::StartSound(Machine& machine) {
  if (!StartShowSound(machine, *state)) throw std::runtime_error("the sound did not start");
}

void ShowFixture::MenuUp(Machine& machine) {
  ShowState& s = *state;
  // Text mode 3 with the cursor hidden, then a blank screen, before the menu backdrop is copied
  // and wiped in.
  machine.console().SetTextMode(3);
  video::HideCursor(machine);
  BlankImage(s.BlankBuffer);
  CopyCellsToScreen(machine, s.BlankBuffer);
  const auto menu = reader::ScreenCells(reader::ScreenName::ShowScreen4);
  std::copy(menu.begin(), menu.end(), s.MenuBackdrop.begin());
  WipeIn(machine, s.MenuBackdrop, 1, 0);
  // A MusicOn value of exactly 1 turns the music on; any other value turns it off.
  if (s.MusicOn == 1) {
    TurnMusicOn(machine, s);
  } else {
    TurnMusicOff(machine, s);
  }
  ApplyVolume(machine, s);
  EnableVuMeters(*s.tick);
  LoadVuGlyph(machine, *s.tick);
}

std::string Cells(std::span<const std::uint8_t> cells) { return std::string(cells.begin(), cells.end()); }

CursorPosition Cursor(Machine& machine) {
  const auto info = machine.video_bios().GetCursor(0);
  // The BIOS reports page 0's cursor 0-based; one is added to match the 1-based screen helpers.
  return {info.column + 1, info.row + 1};
}

// Bit 5 (20h) of the cursor start value marks the cursor as hidden, so the cursor counts as
// visible only while that bit is clear.
bool CursorVisible(Machine& machine) { return (machine.video_bios().GetCursor(0).start & 0x20) == 0; }

}  // namespace obelisk::show::testing
