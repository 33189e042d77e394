// The I/O port space: each device registers its ports once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace obelisk {

class PortBus {
 public:
  using Reader = std::function<std::uint8_t()>;
  using Writer = std::function<void(std::uint8_t)>;

  void Register(std::uint16_t port, Reader reader, Writer writer);

  // An unregistered port reads as FFh (an undriven ISA bus) and ignores
  // writes; the first access to each is logged once, for the developer.
  std::uint8_t Read(std::uint16_t port);
  void Write(std::uint16_t port, std::uint8_t value);

 private:
  struct Handlers {
    Reader reader;
    Writer writer;
    bool warned = false;
  };
  std::array<Handlers, 0x400> ports_{};  // the PC decodes 10 address bits
};

}  // namespace obelisk
