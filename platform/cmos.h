// The battery-backed real-time clock behind ports 70h (index) and 71h (data).
#pragma once

#include <cstdint>

namespace obelisk {

class Machine;

// Wall-clock date and time, as the host's local time gives it.
struct CivilTime {
  int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Registers 0 (seconds), 2 (minutes), 4 (hours), 7 (day), 8 (month) and
// 9 (year in century) read as BCD; the clock runs from the boot time on
// with the small PC's virtual clock, so a run is repeatable.
class Cmos {
 public:
  Cmos(Machine& machine, CivilTime boot);
  CivilTime Now() const;

 private:
  std::uint8_t ReadRegister(std::uint8_t index) const;
  Machine& machine_;
  CivilTime boot_;
  std::uint8_t index_ = 0;
};

}  // namespace obelisk
