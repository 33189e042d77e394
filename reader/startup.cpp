#include "reader/startup.h"

#include <memory>
#include <string_view>

#include "platform/machine.h"
#include "reader/plain_mode.h"
#include "show/show_mode.h"
#include "show/tick_handler.h"

namespace obelisk::reader {
namespace {

bool WantsPlainMode(std::string_view command_line) {
  return command_line.find("/b") != std::string_view::npos ||
         command_line.find("/B") != std::string_view::npos;
}

}  // namespace

void MagazineMain(Machine& machine) {
  // 1. The run-time layer (memory, standard input and output, the processor
  //    class) and 2. the console are the small PC's own: Machine::Run has
  //    brought them up before it calls us.
  // 3. The tick module: the hook stays for the whole run, in every mode.
  auto tick = std::make_shared<show::TickState>();
  show::InstallTickHook(machine, tick);
  // 4. The loader module: the processor check. Its heap rule, that a request
  //    which cannot be met yields no block, is how the small PC's heap
  //    always answers.
  if (machine.runtime().cpu() < CpuClass::k386) {
    machine.console().WriteLine("This program requires at least an 80386 processor.");
    return;
  }
  // 5. The font module.
  show::DetectFontHeight(machine, *tick);

  // The command tail is one string, not split into words: "/b" counts also
  // inside a longer word.
  if (WantsPlainMode(machine.config().command_tail)) {
    PlainModeState plain;
    PlainMode(machine, plain);
  } else {
    show::RunShowMode(machine, tick);
  }
}

}  // namespace obelisk::reader
