// The small PC the magazine runs on. One Machine owns every device; no
// device keeps global state, so each test makes a fresh one.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/cmos.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/kit.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/runtime.h"
#include "platform/timer_chip.h"
#include "platform/vga.h"

namespace obelisk {

struct MachineConfig {
  CpuClass cpu = CpuClass::k386;
  std::filesystem::path issue_dir = ".";
  std::uint32_t heap_bytes = 560 * 1024;  // free conventional memory
  // The wall-clock time at power-on: the BIOS tick counter, the DOS date
  // and the real-time clock start from it. Front ends pass the host's local
  // time; tests pass a fixed one so runs repeat exactly.
  CivilTime boot_time{};
  bool audio_device = true;  // false: no host audio device answers
  // A host that only reads the files it hands over (the player tool): a
  // file the host may not write still opens when the program asks for
  // reading and writing, and writes through that handle are refused. The
  // magazine itself runs with this off, as DOS refuses such an open.
  bool open_read_only_files = false;
  bool vesa = true;          // false: the VGA BIOS has no VESA extension (no mode 100h)
  // The DOS command tail the program is started with: the words of the
  // command line after the program name, joined with blanks, after a
  // leading blank ("" when there are none).
  std::string command_tail;
};

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }

  // Devices and services.
  Memory& memory() { return memory_; }
  PortBus& ports() { return ports_; }
  TimerChip& timer() { return timer_; }
  InterruptController& pic() { return pic_; }
  Vga& vga() { return vga_; }
  Keyboard& keyboard() { return keyboard_; }
  Cmos& cmos() { return cmos_; }
  Bios& bios() { return bios_; }
  VideoBios& video_bios() { return video_bios_; }
  Dos& dos() { return dos_; }
  Runtime& runtime() { return runtime_; }
  Console& console() { return console_; }
  SoundKit& kit() { return kit_; }

  // --- Time ---------------------------------------------------------------
  Ticks Now() const { return now_; }
  // Lets `ticks` pass, firing every event that falls due on the way (an
  // event may run an interrupt handler, which lets time pass in its turn;
  // time never goes backwards).
  void Advance(Ticks ticks);
  void AdvanceTo(Ticks when);
  // Idles to the next queued event and fires it.
  void AdvanceToNextEvent();
  EventQueue::Id Schedule(Ticks at, EventQueue::Callback callback);
  void Cancel(EventQueue::Id id);
  std::uint64_t FrameNumber() const;  // display frames since power-on

  // --- Ports: each access costs kPortAccessTicks ----------------------------
  std::uint8_t In(std::uint16_t port);
  void Out(std::uint16_t port, std::uint8_t value);
  // One 16-bit OUT: the low byte to `port`, the high byte to `port` + 1.
  void Out16(std::uint16_t port, std::uint16_t value);

  // A loop of In(port) until (value & mask) == expected, in constant host
  // time: the clock moves as far as that loop would have moved it, one
  // port access per iteration, with events firing on the way.
  std::uint8_t PollPortUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t expected);

  // The busy-wait countdown: each iteration subtracts 1 from k and then
  // compares the byte at segment:offset with `remembered`; it stops when
  // the subtraction would take k below 0 (k then holds FFFFFFFFh) or when
  // the byte differs, and gives back k. An iteration costs
  // 1/kCountdownIterationsPerTick of a tick. Runs in constant host time:
  // the machine computes where the watched byte can change (only when an
  // event fires) instead of iterating.
  static constexpr std::uint32_t kCountdownIterationsPerTick = 3;
  std::uint32_t Countdown(std::uint32_t k, std::uint16_t segment, std::uint16_t offset,
                          std::uint8_t remembered);

  // --- The processor's interrupt flag ---------------------------------------
  bool InterruptsEnabled() const { return interrupts_enabled_; }
  void DisableInterrupts();  // CLI
  void EnableInterrupts();   // STI: a latched request is dispatched at once
  // PUSHF ... POPF.
  bool SaveInterruptState() const { return interrupts_enabled_; }
  void RestoreInterruptState(bool enabled);

  // --- Interrupt vectors -----------------------------------------------------
  const InterruptVector& GetVector(std::uint8_t number) const { return vectors_[number]; }
  void SetVector(std::uint8_t number, InterruptVector vector) { vectors_[number] = std::move(vector); }
  // INT n: the handler runs with interrupts disabled; IRET restores the flag.
  void Interrupt(std::uint8_t number);
  // PUSHF; CALL FAR: how a hook calls the handler it saved "as an interrupt".
  void CallAsInterrupt(const InterruptVector& handler);

  // --- Host -------------------------------------------------------------------
  void SetHost(Host* host) { host_ = host; }
  Host* host() const { return host_; }

  // Blocks until the keyboard buffer holds a keystroke, letting time pass
  // event by event and asking the host meanwhile.
  void WaitForKey();

  // Runs the program's entry point to its end: first the start-up of the
  // run-time layer and the console (Console::Init), then the program. A
  // return is exit code 0, a ProgramExit carries its code; the exit chain
  // runs in both cases.
  int Run(const std::function<void(Machine&)>& program);
  std::optional<int> exit_code() const { return exit_code_; }

 private:
  void FireDue(Ticks limit);
  void ScheduleRetrace(std::uint64_t frame);

  MachineConfig config_;
  Ticks now_ = 0;
  EventQueue events_;
  bool interrupts_enabled_ = true;
  std::array<InterruptVector, 256> vectors_;
  Host* host_ = nullptr;
  std::optional<int> exit_code_;
  std::uint32_t countdown_remainder_ = 0;

  PortBus ports_;
  Memory memory_;
  TimerChip timer_;
  InterruptController pic_;
  Vga vga_;
  Keyboard keyboard_;
  Cmos cmos_;
  Bios bios_;
  VideoBios video_bios_;
  Dos dos_;
  Runtime runtime_;
  Console console_;
  SoundKit kit_;
};

// PUSHF; CLI ... POPF around a block that must not be interrupted.
class InterruptsOff {
 public:
  explicit InterruptsOff(Machine& m) : m_(m), saved_(m.SaveInterruptState()) { m.DisableInterrupts(); }
  ~InterruptsOff() { m_.RestoreInterruptState(saved_); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  Machine& m_;
  bool saved_;
};

}  // namespace obelisk
