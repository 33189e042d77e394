// The interval timer's channel 0 (ports 40h, 43h) and the interrupt
// controller's IRQ 0 latch and end-of-interrupt (port 20h).
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace obelisk {

class Machine;

// Channel 0 in mode 3 divides the input clock by its count (0 means 65536)
// and raises IRQ 0 once per period. A new count written after the command
// byte starts a fresh period at the moment its last byte arrives.
class TimerChip {
 public:
  explicit TimerChip(Machine& machine);

  std::uint32_t divisor() const { return divisor_; }  // 1..65536
  Ticks next_irq() const { return next_irq_; }

  void WriteCommand(std::uint8_t command);  // port 43h
  void WriteCounter(std::uint8_t value);    // port 40h

 private:
  void Reprogram(std::uint32_t divisor);
  void Fire();

  Machine& machine_;
  std::uint32_t divisor_ = 65536;
  Ticks next_irq_ = 0;
  std::uint64_t event_ = 0;
  std::uint8_t access_ = 3;  // 1 low only, 2 high only, 3 low then high
  bool expect_high_ = false;
  std::uint8_t low_byte_ = 0;
};

// The 8259 as the magazine meets it: IRQ 0 only. One request is latched at
// most; it is dispatched through vector 08h while interrupts are enabled and
// no IRQ 0 is in service; in service lasts until end-of-interrupt (20h to
// port 20h).
class InterruptController {
 public:
  explicit InterruptController(Machine& machine);

  void Request();           // the timer's output rose
  void EndOfInterrupt();    // port 20h received 20h
  bool pending() const { return requested_; }
  bool in_service() const { return in_service_; }
  std::uint64_t lost_requests() const { return lost_; }
  // Bit 0 of the mask register (port 21h) holds IRQ 0 off.
  std::uint8_t mask() const { return mask_; }

  // The program ended inside a handler that never acknowledged: the
  // controller is reset as DOS leaves it for the next program.
  void Reset();

  // Dispatches the latched request if the processor and the controller
  // allow it. The machine calls this whenever either might have changed.
  void TryDispatch();

 private:
  Machine& machine_;
  bool requested_ = false;
  bool in_service_ = false;
  std::uint8_t mask_ = 0;
  std::uint64_t lost_ = 0;
};

}  // namespace obelisk
