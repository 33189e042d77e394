// The I/O port space: each device registers its ports once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace obelisk {

class PortBus {
 public:
  using Reader = std::function<std::uint8_t()>;
  using Writer = std::function<void(std::uint8_t)>;

  PortBus();

  // A device that only listens (or only answers) leaves the other handler
  // empty: such a port reads as FFh or ignores writes without a warning.
  void Register(std::uint16_t port, Reader reader, Writer writer);

  // An unregistered port reads as FFh (an undriven ISA bus) and ignores
  // writes; the first access to each is logged once, for the developer.
  std::uint8_t Read(std::uint16_t port);
  void Write(std::uint16_t port, std::uint8_t value);

  // Where that log goes: standard error unless a front end that owns the
  // terminal takes it.
  void SetLogger(std::function<void(std::string_view)> logger) { logger_ = std::move(logger); }

 private:
  struct Handlers {
    Reader reader;
    Writer writer;
    bool registered = false;
    bool warned = false;
  };
  void WarnOnce(std::uint16_t port, const char* what);

  std::array<Handlers, 0x400> ports_{};  // the PC decodes 10 address bits
  std::function<void(std::string_view)> logger_;
};

}  // namespace obelisk
