#include "reader/startup.h"

#include "platform/machine.h"

namespace obelisk::reader {

void MagazineMain(Machine& machine) {
  machine.console().WriteLine("obelisk: the magazine is not built yet.");
}

}  // namespace obelisk::reader
