// The small PC: clock, ports, the interrupt flag and vectors, and the run.
#include "platform/machine.h"

#include <algorithm>

namespace obelisk {

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      memory_(*this),
      timer_(*this),
      pic_(*this),
      vga_(*this),
      cmos_(*this, config_.boot_time),
      bios_(*this),
      video_bios_(*this),
      dos_(*this, config_.issue_dir),
      runtime_(*this, config_.cpu, config_.heap_bytes),
      console_(*this),
      kit_(*this) {
  bios_.PowerOn();
  ScheduleRetrace(0);
}

Machine::~Machine() = default;

// --- Time -------------------------------------------------------------------

void Machine::FireDue(Ticks limit) {
  Ticks at = 0;
  EventQueue::Callback callback;
  while (events_.PopDue(limit, at, callback)) {
    // A handler that ran long may have carried the clock past this event
    // already; time never goes backwards.
    now_ = std::max(now_, at);
    callback();
    pic_.TryDispatch();
  }
}

void Machine::AdvanceTo(Ticks when) {
  FireDue(when);
  now_ = std::max(now_, when);
}

void Machine::Advance(Ticks ticks) { AdvanceTo(now_ + ticks); }

void Machine::AdvanceToNextEvent() {
  const std::optional<Ticks> next = events_.NextTime();
  if (!next) return;
  AdvanceTo(std::max(now_, *next));
}

EventQueue::Id Machine::Schedule(Ticks at, EventQueue::Callback callback) {
  return events_.Schedule(at, std::move(callback));
}

void Machine::Cancel(EventQueue::Id id) { events_.Cancel(id); }

std::uint64_t Machine::FrameNumber() const { return DisplayTiming::FrameAt(now_); }

// The display reaches its vertical retrace once a frame; the host takes its
// frame there and a wall-clock front end paces the machine.
void Machine::ScheduleRetrace(std::uint64_t frame) {
  if (DisplayTiming::RetraceStart(frame) < now_) frame = DisplayTiming::FrameAt(now_) + 1;
  Schedule(DisplayTiming::RetraceStart(frame), [this, frame] {
    ScheduleRetrace(frame + 1);
    if (host_) host_->OnRetrace(*this);
  });
}

// --- Ports ------------------------------------------------------------------

std::uint8_t Machine::In(std::uint16_t port) {
  const std::uint8_t value = ports_.Read(port);
  Advance(kPortAccessTicks);
  return value;
}

void Machine::Out(std::uint16_t port, std::uint8_t value) {
  ports_.Write(port, value);
  Advance(kPortAccessTicks);
}

// OUT DX, AX puts AL on the port and AH on the next one within one bus
// cycle: no event can fall between index and value.
void Machine::Out16(std::uint16_t port, std::uint16_t value) {
  ports_.Write(port, static_cast<std::uint8_t>(value));
  ports_.Write(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
  Advance(kPortAccessTicks);
}

// --- The interrupt flag and vectors -------------------------------------------

void Machine::DisableInterrupts() { interrupts_enabled_ = false; }

void Machine::EnableInterrupts() {
  interrupts_enabled_ = true;
  pic_.TryDispatch();
}

void Machine::RestoreInterruptState(bool enabled) {
  interrupts_enabled_ = enabled;
  if (enabled) pic_.TryDispatch();
}

namespace {
// IRET pops the flags the entry pushed, also when the handler is left by
// the program ending from inside it.
class FlagRestorer {
 public:
  FlagRestorer(bool& flag, bool saved) : flag_(flag), saved_(saved) {}
  ~FlagRestorer() { flag_ = saved_; }
  FlagRestorer(const FlagRestorer&) = delete;
  FlagRestorer& operator=(const FlagRestorer&) = delete;

 private:
  bool& flag_;
  bool saved_;
};
}  // namespace

void Machine::Interrupt(std::uint8_t number) {
  // The handler runs from a copy: it may replace its own vector.
  const InterruptVector handler = vectors_[number];
  const bool saved = interrupts_enabled_;
  {
    FlagRestorer restore(interrupts_enabled_, saved);
    interrupts_enabled_ = false;
    handler();
  }
  if (interrupts_enabled_) pic_.TryDispatch();
}

// PUSHF; CALL FAR leaves the flag as it is for the handler; its IRET then
// pops the pushed flags.
void Machine::CallAsInterrupt(const InterruptVector& handler) {
  const InterruptVector copy = handler;
  const bool saved = interrupts_enabled_;
  {
    FlagRestorer restore(interrupts_enabled_, saved);
    copy();
  }
  if (interrupts_enabled_) pic_.TryDispatch();
}

// --- Host and run -------------------------------------------------------------

void Machine::WaitForKey() {
  while (keyboard_.empty()) {
    if (host_) host_->OnKeyWait(*this);
    if (keyboard_.empty()) AdvanceToNextEvent();
  }
}

int Machine::Run(const std::function<void(Machine&)>& program) {
  exit_code_.reset();
  try {
    console_.Init();
    program(*this);
    runtime_.set_exit_code(0);
  } catch (const ProgramExit& exit) {
    runtime_.set_exit_code(exit.code);
    // Ended from inside an interrupt handler: its IRET and end-of-interrupt
    // never come, so the exit procedures would wait on a silent timer.
    interrupts_enabled_ = true;
    if (pic_.in_service()) pic_.Reset();
  }
  runtime_.RunExitChain();
  exit_code_ = runtime_.exit_code();
  return *exit_code_;
}

}  // namespace obelisk
