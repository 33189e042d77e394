// Interrupt vectors of the small PC: C++ callables in a table of 256.
#pragma once

#include <functional>
#include <memory>

namespace obelisk {

// A far address in the interrupt vector table. Copies compare equal, so a
// hook that saved the previous vector can be checked to have put it back.
// An empty vector behaves as a bare IRET.
class InterruptVector {
 public:
  InterruptVector() = default;
  explicit InterruptVector(std::function<void()> handler)
      : handler_(std::make_shared<const std::function<void()>>(std::move(handler))) {}

  void operator()() const {
    if (handler_ && *handler_) (*handler_)();
  }
  explicit operator bool() const { return handler_ != nullptr; }
  friend bool operator==(const InterruptVector& a, const InterruptVector& b) {
    return a.handler_ == b.handler_;
  }

 private:
  std::shared_ptr<const std::function<void()>> handler_;
};

}  // namespace obelisk
