// Channel 0 of the interval timer and the interrupt controller's IRQ 0.
#include "platform/timer_chip.h"

#include "platform/machine.h"

namespace obelisk {

namespace {
constexpr std::uint16_t kCounter0Port = 0x40;
constexpr std::uint16_t kCommandPort = 0x43;
constexpr std::uint16_t kPicCommandPort = 0x20;
constexpr std::uint16_t kPicMaskPort = 0x21;
constexpr std::uint8_t kNonSpecificEoi = 0x20;
constexpr std::uint8_t kSpecificEoiIrq0 = 0x60;
}  // namespace

TimerChip::TimerChip(Machine& machine) : machine_(machine) {
  machine_.ports().Register(kCounter0Port, nullptr, [this](std::uint8_t v) { WriteCounter(v); });
  machine_.ports().Register(kCommandPort, nullptr, [this](std::uint8_t v) { WriteCommand(v); });
}

// Command byte: bits 6-7 channel, 4-5 access (0 = latch the count),
// 1-3 mode, 0 BCD. Only channel 0 drives anything the magazine sees;
// channel 2 (the speaker) and the refresh channel are not modelled.
void TimerChip::WriteCommand(std::uint8_t command) {
  if ((command >> 6) != 0) return;
  const std::uint8_t access = (command >> 4) & 3;
  if (access == 0) return;
  access_ = access;
  expect_high_ = false;
}

void TimerChip::WriteCounter(std::uint8_t value) {
  switch (access_) {
    case 1:
      Reprogram(value == 0 ? 0x100 : value);
      return;
    case 2:
      Reprogram(value == 0 ? 65536 : static_cast<std::uint32_t>(value) << 8);
      return;
    default:
      if (!expect_high_) {
        low_byte_ = value;
        expect_high_ = true;
        return;
      }
      expect_high_ = false;
      const std::uint32_t count = low_byte_ | static_cast<std::uint32_t>(value) << 8;
      Reprogram(count == 0 ? 65536 : count);
  }
}

void TimerChip::Reprogram(std::uint32_t divisor) {
  divisor_ = divisor;
  if (event_ != 0) machine_.Cancel(event_);
  next_irq_ = machine_.Now() + divisor_;
  event_ = machine_.Schedule(next_irq_, [this] { Fire(); });
}

void TimerChip::Fire() {
  next_irq_ += divisor_;
  event_ = machine_.Schedule(next_irq_, [this] { Fire(); });
  machine_.pic().Request();
}

InterruptController::InterruptController(Machine& machine) : machine_(machine) {
  machine_.ports().Register(kPicCommandPort, nullptr, [this](std::uint8_t v) {
    if (v == kNonSpecificEoi || v == kSpecificEoiIrq0) EndOfInterrupt();
  });
  machine_.ports().Register(
      kPicMaskPort, [this] { return mask_; },
      [this](std::uint8_t v) {
        mask_ = v;
        TryDispatch();
      });
}

// The request register holds one bit per line: a second rise of the
// timer's output before the first was taken is lost.
void InterruptController::Request() {
  if (requested_) {
    ++lost_;
    return;
  }
  requested_ = true;
}

void InterruptController::EndOfInterrupt() {
  in_service_ = false;
  TryDispatch();
}

void InterruptController::Reset() {
  requested_ = false;
  in_service_ = false;
}

void InterruptController::TryDispatch() {
  if (!requested_ || in_service_ || (mask_ & 1) || !machine_.InterruptsEnabled()) return;
  requested_ = false;
  in_service_ = true;
  machine_.Interrupt(8);
}

}  // namespace obelisk
