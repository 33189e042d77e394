// X error reports: SDL wakes its own event wait by posting a message to the
// program's window over a second connection to the server. A close arrives
// inside that wait, so one such message is on its way as the window is
// destroyed; on a busy machine the server can take the destruction first
// and answers the late message with BadWindow. Xlib's default handler makes
// every error fatal (exit code 1, a report on standard error), which would
// turn a clean close into a failure. That one report is let pass.
#include "frontends/window/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace obelisk {
namespace window {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);
Handler previous_handler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void TolerateMessagesToClosedWindows() {
  // SDL keeps the handler it finds as the one to call after its own and
  // puts it back when its video ends, so ours stays in the chain for the
  // whole run; called again, it keeps the handler it passes reports on to.
  const Handler current = XSetErrorHandler(OnXError);
  if (current != OnXError) previous_handler = current;
}

}  // namespace window
}  // namespace obelisk
