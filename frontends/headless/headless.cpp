// The headless front end: no screen, no keyboard; a script plays the reader.
#include "frontends/headless/headless.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "frontends/headless/export_art.h"
#include "frontends/headless/runner.h"
#include "frontends/headless/script.h"
#include "reader/startup.h"

namespace obelisk {
namespace headless {

int RunProgram(const HostOptions& options, const MachineConfig& config,
               const std::function<void(Machine&)>& program, std::ostream& err) {
  Script script;
  if (!options.script.empty()) {
    std::ifstream in(options.script, std::ios::binary);
    if (!in) {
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

  // The runner outlives the machine: events the machine still holds point
  // at it.
  ScriptRunner runner(std::move(script.commands), options.realtime, !options.script.empty());
  auto machine = std::make_unique<Machine>(config);
  machine->SetHost(&runner);
  try {
    runner.Start(*machine);
    const int code = machine->Run(program);
    return runner.Finish(*machine, code);
  } catch (const RunStopped& stop) {
    err << "obelisk: " << stop.message << "\n";
    return stop.code;
  }
}

}  // namespace headless

int RunHeadless(const HostOptions& options, const MachineConfig& config) {
  if (!options.export_art.empty()) return headless::ExportArt(options.export_art, std::cerr);
  if (!options.audio_out.empty()) {
    std::cerr << "obelisk: --audio-out: recording the sound card is not available in this build\n";
  }
  return headless::RunProgram(options, config, reader::MagazineMain, std::cerr);
}

}  // namespace obelisk
