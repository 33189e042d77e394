// The headless front end: no screen, no keyboard; a script plays the reader.
#include "frontends/headless/headless.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "frontends/headless/capture.h"
#include "frontends/headless/export_art.h"
#include "frontends/headless/runner.h"
#include "frontends/headless/script.h"
#include "platform/audio_wav.h"
#include "reader/startup.h"

namespace obelisk {
namespace headless {
namespace {

constexpr int kExitIoError = 74;
constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as a shell reports it

// Ctrl-C or a termination request while capturing: the run stops at the
// next retrace and the capture's temporary files are removed.
volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void NoteInterrupt(int) { g_interrupted = 1; }

class InterruptGuard {
 public:
  InterruptGuard() {
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
  }
  ~InterruptGuard() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

// While capturing to a terminal: virtual seconds done and the speed against
// the wall clock, on one line of standard error redrawn a few times a second.
class CaptureProgress {
 public:
  CaptureProgress(std::ostream& err, Ticks limit) : err_(err), limit_(limit), start_(Clock::now()), shown_(start_) {}

  void Update(Ticks now) {
    const auto wall = Clock::now();
    if (wall - shown_ < std::chrono::milliseconds(250)) return;
    shown_ = wall;
    const double seconds = SecondsFromTicks(now);
    const double speed = seconds / std::chrono::duration<double>(wall - start_).count();
    char line[160];
    if (limit_) {
      std::snprintf(line, sizeof line, "\rcapturing %.1f s of %.1f s, %.1fx real time\033[K", seconds,
                    SecondsFromTicks(limit_), speed);
    } else {
      std::snprintf(line, sizeof line, "\rcapturing %.1f s, %.1fx real time\033[K", seconds, speed);
    }
    err_ << line << std::flush;
  }
  void Clear() { err_ << "\r\033[K" << std::flush; }

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& err_;
  Ticks limit_;
  Clock::time_point start_, shown_;
};

// The machine's host in a headless run: the script runner, the frame the
// monitor shows (kept when a script line or the capture looks at it), and
// the card's output collected into the WAV file and the capture when they
// were asked for.
class HeadlessHost : public Host {
 public:
  HeadlessHost(ScriptRunner& runner, WavWriter* wav, std::vector<Capture*> captures, CaptureProgress* progress)
      : runner_(runner),
        wav_(wav),
        captures_(std::move(captures)),
        progress_(progress),
        keep_frames_(runner.LooksAtScreen()) {}

  void OnRetrace(Machine& machine) override {
    DrainAudio(machine);
    if (!captures_.empty() && g_interrupted) throw RunStopped{kExitInterrupted, "--capture: interrupted; the video is not written"};
    if (keep_frames_ || !captures_.empty()) {
      std::shared_ptr<const Frame> frame = TakeFrame(machine);
      for (Capture* capture : captures_) {
        if (!capture->OnFrame(frame, machine.Now())) {
          throw RunStopped{kExitEncoderUnavailable, "--capture: " + capture->Failure()};
        }
      }
      if (keep_frames_) runner_.SetShown(std::move(frame));
    }
    if (progress_) progress_->Update(machine.Now());
    runner_.OnRetrace(machine);
  }
  void OnKeyWait(Machine& machine) override { runner_.OnKeyWait(machine); }
  void OnKeysFlushed(Machine& machine, std::size_t count) override { runner_.OnKeysFlushed(machine, count); }

  // A frame is large (text memory and font, 128 KiB): one that nobody
  // holds any more is filled again instead of allocating a new one at
  // every retrace.
  std::shared_ptr<const Frame> TakeFrame(Machine& machine) {
    for (std::shared_ptr<Frame>& spare : frames_) {
      if (spare.use_count() == 1) {
        *spare = machine.vga().Snapshot();
        return spare;
      }
    }
    frames_.push_back(std::make_shared<Frame>(machine.vga().Snapshot()));
    return frames_.back();
  }

  void DrainAudio(Machine& machine) {
    if (!wav_ && captures_.empty()) return;
    SoundKit& kit = machine.kit();
    for (;;) {
      const std::size_t got = kit.output().Read(chunk_);
      if (got == 0) return;
      const std::span<const std::uint8_t> bytes(chunk_.data(), got);
      if (wav_) wav_->Write(bytes, kit.output_format());
      for (Capture* capture : captures_) capture->OnSound(bytes, kit.output_format(), kit.start_time());
    }
  }

 private:
  ScriptRunner& runner_;
  WavWriter* wav_;
  std::vector<Capture*> captures_;
  CaptureProgress* progress_;
  bool keep_frames_;
  std::vector<std::shared_ptr<Frame>> frames_;
  std::vector<std::uint8_t> chunk_ = std::vector<std::uint8_t>(16384);
};

}  // namespace

int RunProgram(const HostOptions& options, const MachineConfig& config,
               const std::function<void(Machine&)>& program, std::ostream& err) {
  std::vector<CaptureSettings> captures;
  if (!options.capture.empty() || !options.capture_size.empty() || !options.capture_fps.empty() ||
      !options.capture_seconds.empty()) {
    std::string error;
    if (!ParseCaptureSettings(options, captures.emplace_back(), &error)) {
      err << "obelisk: " << error << "\n";
      return kExitBadScript;
    }
  }
  return RunCapturing(options, config, program, captures, err);
}

int RunCapturing(const HostOptions& options, const MachineConfig& config,
                 const std::function<void(Machine&)>& program, const std::vector<CaptureSettings>& settings,
                 std::ostream& err) {
  Script script;
  if (!options.script.empty()) {
    // A directory opens as a stream that simply reads nothing, which
    // would pass for an empty script.
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(options.script, ec)) in.open(options.script, std::ios::binary);
    if (!in.is_open() || !in) {
      err << "obelisk: cannot read the script " << options.script << "\n";
      return kExitNoScriptFile;
    }
    std::ostringstream text;
    text << in.rdbuf();
    script = ParseScript(text.str());
    if (script.error) {
      err << "obelisk: " << options.script << ":" << script.error->line << ": cannot understand \""
          << script.error->source << "\": " << script.error->reason << "\n";
      return kExitBadScript;
    }
  }

  std::optional<WavWriter> wav;
  if (!options.audio_out.empty()) {
    std::string error;
    if (!wav.emplace().Open(options.audio_out, &error)) {
      err << "obelisk: --audio-out: " << error << "\n";
      return kExitIoError;
    }
  }

  // The run lasts as long as the longest capture; one without seconds
  // lasts until the run ends.
  std::vector<std::unique_ptr<Capture>> captures;
  Ticks limit = 0;
  bool unlimited = false;
  for (const CaptureSettings& s : settings) {
    std::string error;
    const Capture::Status status = captures.emplace_back(std::make_unique<Capture>(s))->Open(&error);
    if (status != Capture::Status::kOk) {
      err << "obelisk: --capture: " << error << "\n";
      return status == Capture::Status::kCannotCreate ? kExitIoError : kExitEncoderUnavailable;
    }
    limit = std::max(limit, s.limit);
    unlimited = unlimited || s.limit == 0;
  }
  if (unlimited) limit = 0;
  std::optional<CaptureProgress> progress;
  if (!captures.empty() && &err == &std::cerr && isatty(STDERR_FILENO)) progress.emplace(err, limit);
  std::optional<InterruptGuard> interrupts;
  if (!captures.empty()) interrupts.emplace();

  // The machine is made last so it goes first: events it still holds at
  // the end point at the runner.
  ScriptRunner runner(std::move(script.commands), options.realtime, !options.script.empty());
  runner.SetWarnings(err);
  // A capture runs for its seconds whatever the program waits for; without
  // them it ends where the keys given end.
  if (!captures.empty()) runner.SetUsedUp(limit ? ScriptRunner::UsedUp::kRunOn : ScriptRunner::UsedUp::kStopDone);
  std::vector<Capture*> capture_list;
  for (auto& c : captures) capture_list.push_back(c.get());
  HeadlessHost host(runner, wav ? &*wav : nullptr, capture_list, progress ? &*progress : nullptr);
  auto machine = std::make_unique<Machine>(config);
  machine->SetHost(&host);
  if (limit) machine->Schedule(limit, [] { throw RunStopped{0, ""}; });
  int code;
  bool capture_failed = false;
  try {
    runner.Start(*machine);
    code = runner.Finish(*machine, machine->Run(program));
  } catch (const RunStopped& stop) {
    if (progress) progress->Clear();
    if (!stop.message.empty()) err << "obelisk: " << stop.message << "\n";
    code = stop.code;
    capture_failed = !captures.empty() && (stop.code == kExitEncoderUnavailable || stop.code == kExitInterrupted);
  }
  if (!capture_failed) {
    host.DrainAudio(*machine);
    for (auto& capture : captures) {
      std::string error;
      const Capture::Status status = capture->Finish(machine->Now(), &error);
      if (status != Capture::Status::kOk) {
        err << "obelisk: --capture: " << error << "\n";
        code = status == Capture::Status::kCannotCreate ? kExitIoError : kExitEncoderUnavailable;
      }
    }
    if (progress) progress->Clear();
  }
  if (wav) {
    host.DrainAudio(*machine);
    std::string error;
    if (!wav->Close(&error)) {
      err << "obelisk: --audio-out: " << error << "\n";
      if (code == 0) code = kExitIoError;
    }
  }
  return code;
}

}  // namespace headless

int RunHeadless(const HostOptions& options, const MachineConfig& config) {
  if (!options.export_art.empty()) return headless::ExportArt(options.export_art, std::cerr);
  return headless::RunProgram(options, config, reader::MagazineMain, std::cerr);
}

}  // namespace obelisk
