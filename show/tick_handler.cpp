#include "show/tick_handler.h"

#include "platform/machine.h"

namespace obelisk::show {
namespace {

constexpr std::uint8_t kUserTickVector = 0x1C;

}  // namespace

void InstallTickHook(Machine& machine, std::shared_ptr<TickState> state) {
  Dos& dos = machine.dos();
  Runtime& runtime = machine.runtime();
  state->saved_tick_vector = dos.GetVector(kUserTickVector);
  state->previous_exit_proc = runtime.exit_proc;
  runtime.exit_proc = [&machine, state] {
    // Running this procedure may replace the function object that holds
    // it, so keep the state alive on our own stack first.
    const std::shared_ptr<TickState> keep = state;
    RemoveTickHook(machine, *keep);
  };
  dos.SetVector(kUserTickVector, InterruptVector([&machine, state] { VuTickHandler(machine, *state); }));
}

void RemoveTickHook(Machine& machine, TickState& state) {
  machine.runtime().exit_proc = state.previous_exit_proc;
  machine.dos().SetVector(kUserTickVector, state.saved_tick_vector);
}

void VuTickHandler(Machine& machine, TickState& state) {
  machine.DisableInterrupts();
  // The meters and the caption fade join here with the show mode; while
  // VuEnabled and FadePending are 0 the tick changes nothing.
  machine.EnableInterrupts();
  machine.CallAsInterrupt(state.saved_tick_vector);
}

void DetectFontHeight(Machine& machine, TickState& state) {
  Memory& memory = machine.memory();
  const std::uint8_t rows_minus_one = memory.Read8(bda::kSegment, bda::kRowsMinusOne);
  if (rows_minus_one == 0) {
    state.FontHeight = 8;
  } else if (rows_minus_one == 42 || rows_minus_one == 49) {
    state.FontHeight = 13;
  } else {
    state.FontHeight = memory.Read8(bda::kSegment, bda::kCharHeight);
  }
}

}  // namespace obelisk::show
