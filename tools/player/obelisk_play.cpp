// obelisk-play: plays a module or a WAV effect exactly as the magazine does,
// through the magazine's own loaders and the small PC's sound kit, either
// out of the host's speakers (SDL audio) or into a WAV file.
//
//   obelisk-play FILE [--seconds N] [--out FILE.wav] [--card N] [--rate HZ]
//                     [--period P] [--verbose]
//
// Playing live in a terminal it shows one status line and takes keys:
// space pauses, Left/Right seek 10 s in a module, q quits.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frontends/audio/host_audio.h"
#include "platform/audio_wav.h"
#include "platform/machine.h"
#include "sound/loader.h"
#include "tools/player/status_line.h"

namespace obelisk {
namespace {

constexpr const char* kUsage =
    "usage: obelisk-play FILE [--seconds N] [--out FILE.wav] [--card N] [--rate HZ] [--period P] [--verbose]\n"
    "  FILE        a module (RIFF \"DSMF\") or an 8-bit mono WAV effect\n"
    "  --seconds N how long to play (default: one pass of the song, or the effect)\n"
    "  --out F     render into the WAV file F instead of playing\n"
    "  --card N    0 none, 1 Sound Blaster, 2 SB 2.0, 3 SB Pro, 4 SB 16 (default), 5 UltraSound\n"
    "  --rate HZ   mixing rate, 8000-44100 (default 44100)\n"
    "  --period P  play the effect at period P (3579364 / P Hz) instead of its own\n"
    "  --verbose   print the voice levels the magazine's meters show, 4 times a second\n"
    "  --help, -h  this text\n"
    "Playing in a terminal: a status line; space pauses, Left/Right seek 10 s, q quits.\n"
    "A file is only read: read-only files play.\n";

constexpr const char* kCardNames[] = {"no card", "Sound Blaster", "SB 2.0", "SB Pro", "SB 16", "UltraSound"};
constexpr double kSeekSeconds = 10;

// The show mode's settings: five voices, all of them at position A4h.
constexpr std::uint16_t kShowVoices = 5;
constexpr std::uint8_t kShowBalance = 164;
constexpr Ticks kPollTicks = 8522;  // the timer service's 140 Hz

struct Options {
  std::filesystem::path file;
  std::optional<double> seconds;
  std::optional<std::filesystem::path> out;
  std::uint8_t card = 4;
  std::uint16_t rate_hz = 44100;
  std::optional<std::uint16_t> period;
  bool verbose = false;
  bool help = false;
};

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    const std::string_view value = has_value ? argv[i + 1] : "";
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    } else if (arg == "--verbose") {
      o.verbose = true;
      continue;
    } else if (arg == "--seconds" && has_value) {
      double s = 0;
      ok = ParseNumber(value, s) && s >= 0;
      o.seconds = s;
    } else if (arg == "--out" && has_value) {
      o.out = std::filesystem::path(value);
    } else if (arg == "--card" && has_value) {
      ok = ParseNumber(value, o.card) && o.card <= 5;
    } else if (arg == "--rate" && has_value) {
      ok = ParseNumber(value, o.rate_hz) && o.rate_hz >= SoundKit::kMinRateHz && o.rate_hz <= SoundKit::kMaxRateHz;
    } else if (arg == "--period" && has_value) {
      std::uint16_t p = 0;
      ok = ParseNumber(value, p) && p > 0;
      o.period = p;
    } else if (!arg.starts_with("--") && o.file.empty()) {
      o.file = std::filesystem::path(arg);
      continue;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "obelisk-play: bad option %.*s\n", static_cast<int>(arg.size()), arg.data());
      return std::nullopt;
    }
    ++i;
  }
  if (o.file.empty()) return std::nullopt;
  return o;
}

bool IsWave(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  return in.gcount() == 12 && std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "WAVE";
}

// One line of the meters: the position and a bar of 16 cells per track,
// a cell for every 4 steps of the level (0-64).
void PrintLevels(double seconds, SoundKit& kit) {
  const VoiceStatusTable& table = kit.GetVoiceStatusTable();
  std::string line;
  char head[48];
  std::snprintf(head, sizeof head, "%7.2fs", seconds);
  line += head;
  if (const KitMusic* music = kit.music()) {
    std::snprintf(head, sizeof head, "  order %3d row %2d ", music->order(), music->row());
    line += head;
  }
  const std::size_t tracks = std::min<std::size_t>(table.track_count(), VoiceStatusTable::kTracks);
  for (std::size_t t = 0; t < tracks; ++t) {
    const int cells = (table.level(t) + 3) / 4;
    line += " |" + std::string(static_cast<std::size_t>(cells), '#') + std::string(16 - static_cast<std::size_t>(cells), ' ');
  }
  std::puts(line.c_str());
}

// One pass through the song, as libopenmpt times the image the kit plays.
double SongSeconds(const ModuleRecord& module) {
  const std::vector<std::uint8_t> image = BuildModuleImage(module);
  openmpt_module* mod = openmpt_module_create_from_memory2(image.data(), image.size(), openmpt_log_func_silent,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!mod) return 0;
  const double seconds = openmpt_module_get_duration_seconds(mod);
  openmpt_module_destroy(mod);
  return seconds;
}

int Play(const Options& o) {
  MachineConfig config;
  config.issue_dir = o.file.has_parent_path() ? o.file.parent_path() : std::filesystem::path(".");
  // The player only reads what it plays.
  config.open_read_only_files = true;
  Machine machine(config);
  SoundKit& kit = machine.kit();
  SoundConfig sound;
  sound.card_type = o.card;
  sound.rate_hz = o.rate_hz;
  if (kit.StartSoundSystem(sound) != 0) {
    std::puts("Error Initializing the Sound System.");
    return 1;
  }

  sound::Loader loader(machine);
  const std::string name = o.file.filename().string();
  double seconds = 0;
  std::string song_name;
  if (IsWave(o.file)) {
    SampleRecord* sample = loader.LoadSample(name, 0);
    if (!sample) {
      std::puts(std::string(sound::LoadErrorMessage(loader.LoadErrorCode)).c_str());
      return 1;
    }
    kit.SetVoiceCount(kShowVoices, SoundKit::kReferenceAmplification);
    kit.SetVoiceBalance(0, kShowBalance);
    kit.PlaySample(0, *sample);
    const std::uint16_t period = o.period.value_or(sample->period);
    if (o.period) kit.SetVoicePeriod(0, period);
    seconds = static_cast<double>(sample->data_bytes()) * period / SoundKit::kPeriodClockHz + 0.1;
  } else {
    ModuleRecord* module = loader.LoadModule(name, 0);
    if (!module) {
      std::puts(std::string(sound::LoadErrorMessage(loader.LoadErrorCode)).c_str());
      return 1;
    }
    kit.SetVoiceCount(kShowVoices, module->song.amplification);
    for (std::uint16_t v = 0; v < kShowVoices; ++v) kit.SetVoiceBalance(v, kShowBalance);
    kit.SetMusicVolume(255);
    if (kit.PlayMusic(*module) != 0) {
      std::puts("libopenmpt does not play this module.");
      return 1;
    }
    if (module->song.tracks > kShowVoices) {
      std::fprintf(stderr, "note: the magazine mixes %u voices; tracks %u and up stay silent\n", kShowVoices,
                   kShowVoices + 1u);
    }
    seconds = SongSeconds(*module);
    for (std::uint8_t c : module->song.name) {
      if (c == 0) break;
      song_name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    while (!song_name.empty() && song_name.back() == ' ') song_name.pop_back();
  }
  seconds = o.seconds.value_or(seconds);

  WavWriter wav;
  HostAudio speakers;
  if (o.out) {
    if (!wav.Open(*o.out, kit.output_format())) {
      std::fprintf(stderr, "obelisk-play: cannot write %s\n", o.out->string().c_str());
      return 1;
    }
  } else {
    speakers.Follow(kit);
    if (!speakers.failure().empty()) {
      std::fprintf(stderr, "obelisk-play: %s\n", speakers.failure().c_str());
      return 1;
    }
  }

  // Poll at 140 Hz, as the magazine's timer service does. Playing live,
  // stay no further ahead of the speakers than the device's target fill:
  // a ring much fuller than that would be taken for late sound and let go.
  Ticks end = machine.Now() + static_cast<Ticks>(seconds * kTimerInputHz);
  const Ticks start = machine.Now();
  Ticks next_print = start;

  std::optional<player::Console> console;
  if (!o.out) console.emplace();
  const bool interactive = console && console->active();
  player::Status status;
  status.file = name;
  status.song = song_name;
  status.length_seconds = seconds;
  status.card = kCardNames[o.card];
  status.rate_hz = kit.output_format().rate_hz;
  auto show = [&] {
    if (KitMusic* music = kit.music()) {
      status.order = music->order();
      status.row = music->row();
      status.seconds = music->position_seconds();
    } else {
      status.seconds = SecondsFromTicks(machine.Now() - start);
    }
    console->Show(status);
  };
  // Seeking moves the song and the end of the run alike, so what is left
  // to play stays what is left of the song.
  auto seek = [&](double by) {
    KitMusic* music = kit.music();
    if (!music) return;
    const double from = music->position_seconds();
    music->SeekSeconds(std::clamp(from + by, 0.0, std::max(seconds - 0.5, 0.0)));
    const double moved = music->position_seconds() - from;
    const Ticks ticks = static_cast<Ticks>(std::abs(moved) * kTimerInputHz);
    end = moved >= 0 ? end - std::min(ticks, end - machine.Now()) : end + ticks;
  };

  auto last_shown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  bool quit = false;
  while (machine.Now() < end && !quit && !player::Console::StopAsked()) {
    if (interactive) {
      for (player::Command command : console->TakeCommands()) {
        switch (command) {
          case player::Command::kPause: status.paused = !status.paused; break;
          case player::Command::kBack: seek(-kSeekSeconds); break;
          case player::Command::kForward: seek(kSeekSeconds); break;
          case player::Command::kQuit: quit = true; break;
        }
      }
      if (quit) break;
      if (std::chrono::steady_clock::now() - last_shown >= std::chrono::milliseconds(100) || status.paused) {
        show();
        last_shown = std::chrono::steady_clock::now();
      }
      if (status.paused) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
    }
    machine.Advance(std::min(kPollTicks, end - machine.Now()));
    kit.PollSound();
    if (o.out) {
      wav.Drain(kit.output());
    } else {
      speakers.Follow(kit);
      while (speakers.playing() && kit.output().available() > speakers.target_bytes() &&
             !player::Console::StopAsked()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (o.verbose && machine.Now() >= next_print) {
      if (interactive) std::fputs("\r\x1b[K", stdout);
      PrintLevels(SecondsFromTicks(machine.Now() - start), kit);
      next_print += kTimerInputHz / 4;
    }
  }
  if (player::Console::StopAsked()) return 130;  // as a shell reports Ctrl-C
  if (quit) return 0;
  if (interactive) show();
  if (o.out) return wav.Close() ? 0 : 1;
  // A sound shorter than the target fill has not started playing yet. An
  // empty ring still leaves the last period in the device's own buffer,
  // hence the final wait.
  speakers.Finish();
  while (speakers.playing() && kit.output().available() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}

}  // namespace
}  // namespace obelisk

int main(int argc, char** argv) {
  const std::optional<obelisk::Options> options = obelisk::ParseOptions(argc, argv);
  if (options && options->help) {
    std::fputs(obelisk::kUsage, stdout);
    return 0;
  }
  if (!options) {
    std::fputs(obelisk::kUsage, stderr);
    return 2;
  }
  return obelisk::Play(*options);
}
