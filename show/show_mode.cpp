#include "show/show_mode.h"

#include <array>
#include <string_view>

#include "platform/machine.h"
#include "reader/art/catalogue.h"
#include "reader/entry_list.h"
#include "show/main_menu.h"
#include "show/screen_effects.h"
#include "video/screen.h"

namespace obelisk::show {
namespace {

constexpr std::string_view kModuleName = "OBK-01.DSM";
constexpr std::string_view kWooshName = "WOOSH.WAV";
constexpr std::string_view kCrashName = "Crash.WAV";
constexpr std::string_view kStartFailure = "Error Initializing the Sound System.";

// Four music tracks and the effects' voice 0 on top; every voice in the
// middle.
constexpr std::uint16_t kVoices = 5;
constexpr std::uint8_t kVoiceBalance = 164;
constexpr std::uint16_t kTimerRateHz = 140;

constexpr std::uint8_t kTextMode = 3;
constexpr std::uint8_t kMessageColour = 7;
constexpr std::uint8_t kCaptionColour = 1;
constexpr std::uint16_t kStartFadeMs = 25, kRevealFadeMs = 1, kArticleFadeMs = 15;
constexpr std::uint16_t kWipeColumnMs = 15;
constexpr std::uint16_t kMusicFadeStepMs = 15;

constexpr std::uint16_t kTextSegment = 0xB800;
// The exit screen waits in the third screen-sized page for the wobble.
constexpr std::uint16_t kExitPageOffset = 8000;

constexpr std::uint8_t kKeyEsc = 27;
constexpr std::int16_t kLeave = 4;

struct Section {
  std::string_view tag;
  std::uint8_t limit;
};
constexpr std::array<Section, 4> kSections = {{{"", 0}, {"intro", 4}, {"arti", 4}, {"packs", 14}}};

// One centred line on a black screen, and the cursor back under it.
void ShowSoundFailure(Machine& machine, std::string_view message) {
  video::ClearVideoMemory(machine);
  video::PlaceCursor(machine, 1, 1);
  machine.console().TextColor(kMessageColour);
  if (!message.empty()) video::ShowCentredMessage(machine, message, 1);
  video::ShowCursor(machine);
  video::PlaceCursor(machine, 1, 8);
}

// A picture's cells pass through video memory into `backdrop`.
void TakeBackdrop(Machine& machine, reader::ScreenName name, ScreenBuffer& backdrop) {
  reader::CopyScreenImage(machine, name);
  machine.memory().Read(kTextSegment, 0, backdrop);
  video::ClearVideoMemory(machine);
}

void ShowBlankScreen(Machine& machine, ShowState& state) {
  BlankImage(state.BlankBuffer);
  CopyCellsToScreen(machine, state.BlankBuffer);
}

// The list until Esc, each chosen article in between.
void RunEntryLoop(Machine& machine, ShowState& state) {
  reader::ReaderState& reader = state.reader;
  reader::IssueIndex& index = state.index;
  for (;;) {
    ShowEntryList(machine, state);
    if (reader.LastKey == kKeyEsc) return;
    reader::LoadEntryDetails(machine, index, reader.SectionTag, reader.EntryNumber);
    state.palette.FadeOut(kArticleFadeMs);
    video::ClearVideoMemory(machine);
    machine.console().SetTextMode(kTextMode);
    video::HideCursor(machine);
    reader::ViewArticle(machine, state.viewer, index.ArticleLines, reader.SectionTag, index.ArticleTitle,
                        index.ArticleAuthor, reader.EntryNumber);
    // The article slides away; the list backdrop is drawn out of view and
    // slides back in, and the list reopens on the entry just read.
    state.effects.ScrollViewDown();
    reader::CopyScreenImage(machine, reader::ScreenName::ShowScreen5);
    state.effects.ScrollViewUp();
  }
}

}  // namespace

ShowState::ShowState(Machine& machine, std::shared_ptr<TickState> tick_state)
    : timing(machine),
      palette(machine, timing),
      effects(machine, timing),
      tick(std::move(tick_state)),
      loader(machine),
      timer(machine) {
  tick->timing = &timing;
  tick->palette = &palette;
}

ShowState::~ShowState() {
  tick->VuEnabled = 0;
  tick->FadePending = 0;
  tick->timing = nullptr;
  tick->palette = nullptr;
}

void RunShowMode(Machine& machine, std::shared_ptr<TickState> tick) {
  auto state = std::make_shared<ShowState>(machine, std::move(tick));
  LinkShowExit(machine, state);
  RunShowMode(machine, *state);
}

void RunShowMode(Machine& machine, ShowState& state) {
  if (!StartShowSound(machine, state)) return;
  PrepareShowScreen(machine, state);
  PlayIntro(machine, state);
  RunShowMainLoop(machine, state);
  RunShowExit(machine, state);
}

void LinkShowExit(Machine& machine, std::shared_ptr<ShowState> state) {
  Runtime& runtime = machine.runtime();
  runtime.exit_proc = [&machine, state, previous = runtime.exit_proc] {
    machine.runtime().exit_proc = previous;
    StopSoundOnExit(machine, *state);
  };
}

// After the exit sequence, or a sound failure, nothing runs any more and
// this does nothing. A program ended on the way (Ctrl-Break) leaves the
// music, the timer service and the kit running; they end here as the exit
// sequence would have ended them.
void StopSoundOnExit(Machine& machine, ShowState& state) {
  DisableVuMeters(*state.tick);
  EndTimedFade(*state.tick);
  SoundKit& kit = machine.kit();
  if (!kit.started() && state.timer.state().installed == 0) return;
  kit.StopMusic();
  state.loader.FreeModule(state.MusicModule);
  state.MusicModule = nullptr;
  state.timer.RemoveTimer();
  state.timer.RestoreSystemClock();
  kit.StopSoundSystem();
}

void SoundTick(Machine& machine) { machine.kit().PollSound(); }

bool StartShowSound(Machine& machine, ShowState& state) {
  SoundKit& kit = machine.kit();
  sound::RunSoundSetup(machine, state.palette, state.setup);
  video::HideCursor(machine);
  state.Volume = 255;
  state.MusicOn = 1;
  // Unreadable, the record stays as it was: all zero, the card "none".
  sound::LoadSoundConfig(machine, state.SoundConfig);
  if (kit.StartSoundSystem(state.SoundConfig) != 0) {
    ShowSoundFailure(machine, kStartFailure);
    return false;
  }
  // All three are tried; the message tells the last failure.
  sound::Loader& loader = state.loader;
  state.MusicModule = loader.LoadModule(kModuleName, 0);
  state.WooshSample = loader.LoadSample(kWooshName, 0);
  state.CrashSample = loader.LoadSample(kCrashName, 0);
  if (!state.MusicModule || !state.WooshSample || !state.CrashSample) {
    ShowSoundFailure(machine, sound::LoadErrorMessage(loader.LoadErrorCode));
    kit.StopSoundSystem();
    return false;
  }
  kit.SetVoiceCount(kVoices, state.MusicModule->song.amplification);
  for (std::uint16_t voice = 0; voice < kVoices; ++voice) kit.SetVoiceBalance(voice, kVoiceBalance);
  // The calibrated wait measures its millisecond against one BIOS tick on
  // its first call. Once the 140 Hz service runs, a tick lasts 7 or 8 of
  // its periods (50 or 57 ms) and would calibrate a short or long
  // millisecond. A first start has calibrated in the setup already; a
  // later start calibrates here, before the service.
  state.timing.DelayMs(0);
  state.timer.InstallTimer();
  state.timer.SetTimerRate(kTimerRateHz);
  state.timer.SetTickCallback([&machine] { SoundTick(machine); });
  kit.SetMusicVolume(static_cast<std::uint8_t>(state.Volume));
  state.NoteKey = 'G';
  return true;
}

void PrepareShowScreen(Machine& machine, ShowState& state) {
  // Whatever shows (the setup, or the screen the program started from)
  // fades to black.
  video::HideCursor(machine);
  state.palette.FadeOut(kStartFadeMs);
  // The fresh mode's default palette is captured and blacked out at once.
  video::ClearVideoMemory(machine);
  machine.console().SetTextMode(kTextMode);
  video::HideCursor(machine);
  state.palette.FadeOut(0);
  TakeBackdrop(machine, reader::ScreenName::ShowScreen4, state.MenuBackdrop);
  TakeBackdrop(machine, reader::ScreenName::ShowScreen5, state.ListBackdrop);
  state.palette.FadeIn(kRevealFadeMs);
  state.index.name = std::string(reader::kIssueIndexName);
  state.CaptionRow = 13;
  machine.console().TextColor(kCaptionColour);
}

void RunShowMainLoop(Machine& machine, ShowState& state) {
  reader::ReaderState& reader = state.reader;
  for (;;) {
    ShowBlankScreen(machine, state);
    WipeIn(machine, state.MenuBackdrop, 1, kWipeColumnMs);
    // Either draws the indicator for the current state; the module already
    // plays, so TurnMusicOn starts nothing here.
    if (state.MusicOn == 1) {
      TurnMusicOn(machine, state);
    } else {
      TurnMusicOff(machine, state);
    }
    ApplyVolume(machine, state);
    EnableVuMeters(*state.tick);
    // Every text mode set since the last time restored the standard font.
    LoadVuGlyph(machine, *state.tick);
    ShowMainMenu(machine, state);
    if (reader.LastKey == kKeyEsc) return;

    ShowBlankScreen(machine, state);
    DisableVuMeters(*state.tick);
    WipeIn(machine, state.ListBackdrop, 0, kWipeColumnMs);
    reader.Selection = 1;
    // "leave" exits only after the list backdrop has come in.
    if (reader.MainChoice == kLeave) return;
    const Section& section = kSections[static_cast<std::size_t>(reader.MainChoice)];
    reader.SectionTag = std::string(section.tag);
    reader.SectionLimit = section.limit;
    reader::LoadSectionList(machine, state.index, reader.SectionTag, reader.SectionLimit);
    RunEntryLoop(machine, state);
    video::FlushKeyboard(machine);
  }
}

void ShowEntryList(Machine& machine, ShowState& state) { reader::PlainEntryList(machine, state.reader, state.index); }

void RunShowExit(Machine& machine, ShowState& state) {
  SoundKit& kit = machine.kit();
  DisableVuMeters(*state.tick);
  CopyCellsToScreen(machine, reader::ScreenCells(reader::ScreenName::ShowScreen6), kExitPageOffset);
  state.effects.SplitScreenWobble();
  machine.console().SetTextMode(kTextMode);
  video::HideCursor(machine);
  reader::CopyScreenImage(machine, reader::ScreenName::ShowScreen6);
  // From 255 that is 256 steps, about 3.8 seconds.
  for (std::int16_t v = state.Volume; v >= 0; --v) {
    state.Volume = v;
    kit.SetMusicVolume(static_cast<std::uint8_t>(v));
    machine.console().Delay(kMusicFadeStepMs);
  }
  video::ShowCursor(machine);
  video::PlaceCursor(machine, 1, 24);
  kit.StopMusic();
  state.loader.FreeModule(state.MusicModule);
  state.MusicModule = nullptr;
  state.timer.RemoveTimer();
  state.timer.RestoreSystemClock();
  kit.StopSoundSystem();
  // The two samples stay until the program ends.
}

}  // namespace obelisk::show
