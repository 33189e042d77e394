// obelisk-play: plays a module or a WAV effect exactly as the magazine does,
// through the magazine's own loaders and the small PC's sound kit, either
// out of the host's speakers (SDL audio) or into a WAV file.
//
//   obelisk-play FILE [--seconds N] [--out FILE.wav] [--card N] [--rate HZ]
//                     [--period P] [--verbose]
#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio_wav.h"
#include "platform/machine.h"
#include "sound/loader.h"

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
    "  --verbose   print the voice levels the magazine's meters show, 4 times a second\n";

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
    if (arg == "--verbose") {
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

// The host's speakers: SDL pulls from the kit's ring on its own thread.
class Speakers {
 public:
  ~Speakers() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool Open(SoundKit& kit) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialised_ = true;
    const AudioFormat& f = kit.output_format();
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(f.rate_hz);
    want.format = f.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(f.channels);
    want.samples = 1024;
    want.callback = &Speakers::Pull;
    want.userdata = this;
    kit_ = &kit;
    silence_ = f.bits == 8 ? 0x80 : 0x00;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  static const char* Error() { return SDL_GetError(); }

 private:
  // On SDL's audio thread: only the ring is shared with the kit.
  static void Pull(void* user, Uint8* stream, int length) {
    auto& self = *static_cast<Speakers*>(user);
    const std::size_t got =
        self.kit_->output().Read(std::span<std::uint8_t>(stream, static_cast<std::size_t>(length)));
    std::fill(stream + got, stream + length, self.silence_);
  }

  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
  SoundKit* kit_ = nullptr;
  std::uint8_t silence_ = 0;
};

int Play(const Options& o) {
  MachineConfig config;
  config.issue_dir = o.file.has_parent_path() ? o.file.parent_path() : std::filesystem::path(".");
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
  }
  seconds = o.seconds.value_or(seconds);

  WavWriter wav;
  Speakers speakers;
  if (o.out) {
    if (!wav.Open(*o.out, kit.output_format())) {
      std::fprintf(stderr, "obelisk-play: cannot write %s\n", o.out->string().c_str());
      return 1;
    }
  } else if (!speakers.Open(kit)) {
    std::fprintf(stderr, "obelisk-play: no audio device: %s\n", Speakers::Error());
    return 1;
  }

  // Poll at 140 Hz, as the magazine's timer service does. Playing live,
  // stay a fifth of a second ahead of the speakers.
  const AudioFormat format = kit.output_format();
  const std::size_t ahead_bytes = format.rate_hz * format.frame_bytes() / 5;
  const Ticks end = machine.Now() + static_cast<Ticks>(seconds * kTimerInputHz);
  const Ticks start = machine.Now();
  Ticks next_print = start;
  while (machine.Now() < end) {
    machine.Advance(std::min(kPollTicks, end - machine.Now()));
    kit.PollSound();
    if (o.out) {
      wav.Drain(kit.output());
    } else {
      while (kit.output().available() > ahead_bytes) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (o.verbose && machine.Now() >= next_print) {
      PrintLevels(SecondsFromTicks(machine.Now() - start), kit);
      next_print += kTimerInputHz / 4;
    }
  }
  if (o.out) return wav.Close() ? 0 : 1;
  while (kit.output().available() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}

}  // namespace
}  // namespace obelisk

int main(int argc, char** argv) {
  const std::optional<obelisk::Options> options = obelisk::ParseOptions(argc, argv);
  if (!options) {
    std::fputs(obelisk::kUsage, stderr);
    return 2;
  }
  return obelisk::Play(*options);
}
