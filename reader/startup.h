// The magazine program's entry point.
#pragma once

namespace obelisk {
class Machine;
}

namespace obelisk::reader {

// Start-up and mode selection: what DOS runs when the magazine is started.
// Ends by returning (exit code 0) or by ProgramExit.
void MagazineMain(Machine& machine);

}  // namespace obelisk::reader
