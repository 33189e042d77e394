// The I/O port space.
#include "platform/ports.h"

#include <cstdio>

namespace obelisk {

PortBus::PortBus()
    : logger_([](std::string_view message) {
        // %.*s with the view's size is used because a string_view need not end in a NUL.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
      }) {}

void PortBus::Register(std::uint16_t port, Reader reader, Writer writer) {
  // Only the low 10 bits select a slot, so 3D4h and 7D4h share one set of handlers, and
  // registering again replaces both handlers.
  Handlers& h = ports_[port & 0x3FF];
  h.reader = std::move(reader);
  h.writer = std::move(writer);
  h.registered = true;
}

void PortBus::WarnOnce(std::uint16_t port, const char* what) {
  Handlers& h = ports_[port];
  // A registered port stays silent even with an empty handler, and one warning per port covers
  // both reads and writes.
  if (h.registered || h.warned) return;
  h.warned = true;
  char text[64];
  std::snprintf(text, sizeof text, "port %03Xh: %s of an unmapped port", port, what);
  if (logger_) logger_(text);
}

std::uint8_t PortBus::Read(std::uint16_t port) {
  port &= 0x3FF;
  const Handlers& h = ports_[port];
  if (h.reader) return h.reader();
  WarnOnce(port, "read");
  return 0xFF;
}

void PortBus::Write(std::uint16_t port, std::uint8_t value) {
  port &= 0x3FF;
  const Handlers& h = ports_[port];
  if (h.writer) {
    h.writer(value);
    return;
  }
  WarnOnce(port, "write");
}

}  // namespace obelisk
