// Shared by the video tests: a small PC booted at a fixed time, and two
// recorders that watch the display from outside while an effect runs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine.h"

namespace obelisk::video::testing {

// Noon, so that no wait crosses midnight unless a test asks for it.
inline MachineConfig TestConfig(CpuClass cpu = CpuClass::k386) {
  MachineConfig config;
  config.cpu = cpu;
  config.boot_time = CivilTime{1995, 6, 1, 12, 0, 0};
  config.audio_device = false;
  return config;
}

inline double MsFromTicks(Ticks t) { return SecondsFromTicks(t) * 1000.0; }

// Lets time pass to just after the next BIOS tick has raised the counter.
inline void AdvancePastTickEdge(Machine& m) {
  const std::uint32_t before = m.bios().TickCount();
  while (m.bios().TickCount() == before) m.AdvanceToNextEvent();
  m.Advance(kPortAccessTicks);
}

// Every write of one DAC entry, by any route (ports or video BIOS), in
// order. Samples the display every `period` ticks: each change of the VGA's
// generation count between two samples is one write. The writes it watches
// must lie at least `period` apart; `merged` counts samples that saw more
// than one change, so a test can check none was lost.
class DacTrace {
 public:
  DacTrace(Machine& m, std::uint8_t index, Ticks period = 50)
      : m_(m), index_(index), period_(period), generation_(m.vga().generation()) {
    Arm();
  }
  ~DacTrace() { m_.Cancel(id_); }
  DacTrace(const DacTrace&) = delete;
  DacTrace& operator=(const DacTrace&) = delete;

  std::vector<DacColour> writes;
  int merged = 0;

 private:
  void Arm() {
    id_ = m_.Schedule(m_.Now() + period_, [this] {
      const std::uint64_t now = m_.vga().generation();
      if (now != generation_) {
        if (now - generation_ > 1) ++merged;
        writes.push_back(m_.vga().dac(index_));
        generation_ = now;
      }
      Arm();
    });
  }

  Machine& m_;
  std::uint8_t index_;
  Ticks period_;
  std::uint64_t generation_;
  EventQueue::Id id_ = 0;
};

// Takes over the CRTC's index and data ports (3D4h/3D5h) and logs every
// data access with the register it went to. Writes are passed on to the
// CRTC's registers as they are (no write protection), reads answer from
// them, so an effect runs as it would.
class CrtcTap {
 public:
  struct Access {
    bool write;
    std::uint8_t index;
    std::uint8_t value;
    Ticks at;
    friend bool operator==(const Access&, const Access&) = default;
  };

  explicit CrtcTap(Machine& m) : m_(m) {
    m.ports().Register(
        0x3D4, [this] { return index_; }, [this](std::uint8_t v) { index_ = v; });
    m.ports().Register(
        0x3D5,
        [this] {
          const std::uint8_t v = m_.vga().crtc(index_);
          log.push_back({false, index_, v, m_.Now()});
          return v;
        },
        [this](std::uint8_t v) {
          m_.vga().set_crtc(index_, v);
          log.push_back({true, index_, v, m_.Now()});
          if (on_write) on_write(index_, v);
        });
  }

  std::vector<Access> log;
  // Called after each data write has reached the register.
  std::function<void(std::uint8_t index, std::uint8_t value)> on_write;

 private:
  Machine& m_;
  std::uint8_t index_ = 0;
};

}  // namespace obelisk::video::testing
