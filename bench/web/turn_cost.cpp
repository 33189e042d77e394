// What giving the browser its turn costs the machine: the show (intro with
// music, then the menu, left with Esc) run as fast as the host allows, with
// a turn at every retrace. Built twice (see frontends/web/CMakeLists.txt):
// with asyncify, where a turn unwinds and rewinds the stack through the
// browser's event loop (setTimeout 0); and plain, where a turn is one call
// to JavaScript, what a machine in a Worker pays to look at its shared
// key queue (Atomics.load) when no key is there. Runs under Node with the
// host's files:
//   node web_turn_cost_asyncify.js ISSUE_DIR
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/machine.h"
#include "reader/startup.h"

EM_JS(void, bench_turn, (), {});

namespace {

class TurnHost : public obelisk::Host {
 public:
  void OnRetrace(obelisk::Machine&) override {
    ++frames;
#if defined(OBELISK_TURN_ASYNCIFY)
    emscripten_sleep(0);
#else
    bench_turn();
#endif
  }
  void OnKeyWait(obelisk::Machine& machine) override { machine.bios().PressKey(obelisk::keys::kEsc); }
  long frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  obelisk::MachineConfig config;
  config.issue_dir = argv[1];
  TurnHost host;
  const double start = emscripten_get_now();
  int code;
  {
    obelisk::Machine machine(config);
    machine.SetHost(&host);
    code = machine.Run(obelisk::reader::MagazineMain);
  }
  const double ms = emscripten_get_now() - start;
  std::printf("%s: %ld frames (%.1f s of virtual time) in %.0f ms, %.1f us a frame, exit %d\n",
#if defined(OBELISK_TURN_ASYNCIFY)
              "asyncify, a turn through the event loop at every retrace",
#else
              "plain, a call to JavaScript at every retrace",
#endif
              host.frames, host.frames / 70.086, ms, ms * 1000 / static_cast<double>(host.frames), code);
  return 0;
}
