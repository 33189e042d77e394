// The small PC: clock and event queue, ports, the interrupt flag and
// vectors, the constant-time waits, and the run.
#include "platform/machine.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace obelisk {

// --- Event queue --------------------------------------------------------------

EventQueue::Id EventQueue::Schedule(Ticks at, Callback callback) {
  const Id id = next_id_++;
  events_.push_back(Event{at, id, std::move(callback)});
  return id;
}

void EventQueue::Cancel(Id id) {
  auto it = std::find_if(events_.begin(), events_.end(), [id](const Event& e) { return e.id == id; });
  if (it != events_.end()) events_.erase(it);
}

std::optional<Ticks> EventQueue::NextTime() const {
  if (events_.empty()) return std::nullopt;
  Ticks next = events_.front().at;
  for (const Event& e : events_) next = std::min(next, e.at);
  return next;
}

bool EventQueue::PopDue(Ticks limit, Ticks& at, Callback& callback) {
  // Ids grow with scheduling order, so the smallest (time, id) pair is the
  // event that fires first, ties broken by the order of scheduling.
  auto best = events_.end();
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->at > limit) continue;
    if (best == events_.end() || it->at < best->at || (it->at == best->at && it->id < best->id)) best = it;
  }
  if (best == events_.end()) return false;
  at = best->at;
  callback = std::move(best->callback);
  events_.erase(best);
  return true;
}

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

// The display passes its vertical retrace once a frame; the host takes its
// frame as the retrace ends and a wall-clock front end paces the machine
// there. The CRTC takes the start address when the retrace begins and the
// preset row scan when the next frame begins, and a smooth scroll writes the
// one before the retrace and the other during it: only at the end of the
// retrace do the registers show what the next frame shows.
void Machine::ScheduleRetrace(std::uint64_t frame) {
  // After a handler that ran for frames, the host is called once for the
  // next retrace still ahead, not once for every one that went by.
  if (DisplayTiming::RetraceEnd(frame) < now_) {
    frame = DisplayTiming::FrameAt(now_);
    if (DisplayTiming::RetraceEnd(frame) < now_) ++frame;
  }
  Schedule(DisplayTiming::RetraceEnd(frame), [this, frame] {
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

// --- Constant-time waits -------------------------------------------------------

namespace {
constexpr std::uint16_t kColourStatusPort = 0x3DA;
constexpr std::uint16_t kMonoStatusPort = 0x3BA;
}  // namespace

// Each iteration of the plain loop reads the port at Now() and then lets one
// bus cycle pass, which fires the events that fall due. Between two events
// the status is a function of time alone, so the first matching read is
// found from the display timing instead of by reading.
std::uint8_t Machine::PollPortUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t expected) {
  const std::uint16_t decoded = port & 0x3FF;
  if (decoded != kColourStatusPort && decoded != kMonoStatusPort) {
    for (;;) {
      const std::uint8_t value = In(port);
      if ((value & mask) == expected) return value;
    }
  }
  // The register only ever shows active display (00h), blanking (01h) and
  // vertical retrace (09h).
  bool possible = false;
  for (const int status : {0x00, 0x01, 0x09}) possible |= (status & mask) == expected;
  if (!possible) throw std::logic_error("PollPortUntil: the input status never shows this pattern");
  for (;;) {
    const std::optional<Ticks> next = events_.NextTime();
    // The reads at now_ .. next-1 happen before the next event fires; with
    // no event at all, one frame shows every state.
    const Ticks last = next ? (*next > now_ ? *next - 1 : now_) : now_ + DisplayTiming::FrameStart(1);
    const std::optional<Ticks> hit = vga_.FirstStatusMatch(now_, last, mask, expected);
    if (hit) {
      now_ = *hit;
      const std::uint8_t value = ports_.Read(port);
      Advance(kPortAccessTicks);
      return value;
    }
    now_ = last;
    ports_.Read(port);
    Advance(kPortAccessTicks);
  }
}

// Only a firing event (a handler or the host writing memory) can change
// the watched byte, so the loop is run in stretches from event to event.
// Iteration i of a stretch completes at now_ + (remainder + i) / rate
// ticks; the remainder carries the fraction of a tick over to the next
// call so that long runs of short waits do not drift.
std::uint32_t Machine::Countdown(std::uint32_t k, std::uint16_t segment, std::uint16_t offset,
                                 std::uint8_t remembered) {
  constexpr std::uint64_t kRate = kCountdownIterationsPerTick;
  auto run_iterations = [this](std::uint64_t n) {
    const std::uint64_t total = countdown_remainder_ + n;
    countdown_remainder_ = static_cast<std::uint32_t>(total % kRate);
    AdvanceTo(now_ + total / kRate);
  };

  // Decrements left before the count would pass below zero.
  std::uint64_t left = static_cast<std::uint64_t>(k) + 1;
  if (memory_.Peek8(segment, offset) != remembered) {
    run_iterations(1);
    return k - 1;  // k = 0 wraps to FFFFFFFFh, the run-out answer
  }
  for (;;) {
    const std::optional<Ticks> next = events_.NextTime();
    std::uint64_t fit = std::numeric_limits<std::uint64_t>::max();
    if (next) fit = *next > now_ ? (*next - now_) * kRate - countdown_remainder_ - 1 : 0;
    if (left <= fit) {
      run_iterations(left);
      return 0xFFFFFFFF;
    }
    // Up to and including the iteration that reaches the event's time.
    run_iterations(fit + 1);
    left -= fit + 1;
    if (left == 0) return 0xFFFFFFFF;
    if (memory_.Peek8(segment, offset) != remembered) return static_cast<std::uint32_t>(left - 1);
  }
}

}  // namespace obelisk
