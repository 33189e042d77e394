// The X display's error reports, as this program takes them.
#pragma once

namespace obelisk {
namespace window {

// Installs, before SDL's video starts, an X error handler that
// lets one harmless report pass: a message posted to a window that was
// destroyed before the server reached it (BadWindow on SendEvent). Every
// other report goes on to the handler that was there before, which ends
// the process as Xlib always does. Without X support built in, nothing.
void TolerateMessagesToClosedWindows();

}  // namespace window
}  // namespace obelisk
