// The headless front end: no screen, no keyboard; a script plays the reader.
#include "frontends/headless/headless.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "frontends/headless/export_art.h"
#include "frontends/headless/runner.h"
#include "frontends/headless/script.h"
#include "frontends/headless/wav_writer.h"
#include "reader/startup.h"

namespace obelisk {
namespace headless {
namespace {

constexpr int kExitIoError = 74;

// The machine's host in a headless run: the script runner, and the card's
// output collected into the WAV file when one was asked for.
class HeadlessHost : public Host {
 public:
  HeadlessHost(ScriptRunner& runner, WavWriter* wav) : runner_(runner), wav_(wav) {}

  void OnRetrace(Machine& machine) override {
    DrainAudio(machine);
    runner_.OnRetrace(machine);
  }
  void OnKeyWait(Machine& machine) override { runner_.OnKeyWait(machine); }

  void DrainAudio(Machine& machine) {
    if (wav_) wav_->Drain(machine.kit().output(), machine.kit().output_format());
  }

 private:
  ScriptRunner& runner_;
  WavWriter* wav_;
};

}  // namespace

int RunProgram(const HostOptions& options, const MachineConfig& config,
               const std::function<void(Machine&)>& program, std::ostream& err) {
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

  // The machine is made last so it goes first: events it still holds at
  // the end point at the runner.
  ScriptRunner runner(std::move(script.commands), options.realtime, !options.script.empty());
  HeadlessHost host(runner, wav ? &*wav : nullptr);
  auto machine = std::make_unique<Machine>(config);
  machine->SetHost(&host);
  int code;
  try {
    runner.Start(*machine);
    code = runner.Finish(*machine, machine->Run(program));
  } catch (const RunStopped& stop) {
    err << "obelisk: " << stop.message << "\n";
    code = stop.code;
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
