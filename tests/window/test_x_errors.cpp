// The X error handler the window installs: a message to a window already
// destroyed passes; any other error reaches the handler that was there
// before (Xlib's default, which ends the process). Runs on the virtual X
// display (window_walk_x11); without one it is skipped.
// gtest before Xlib, whose macros (None, Bool) would rename gtest's own.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xproto.h>
// clang-format on

#include "frontends/window/x_errors.h"

namespace obelisk {
namespace {

struct Seen {
  int error_code = 0;
  int request_code = 0;
};
Seen seen;

int Record(Display*, XErrorEvent* error) {
  seen = {error->error_code, error->request_code};
  return 0;
}

TEST(XErrors, AMessageToADestroyedWindowPassesAndOtherErrorsGoOn) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) GTEST_SKIP() << "no X display";
  // Stands for Xlib's default handler, which would end this process.
  XSetErrorHandler(Record);
  window::TolerateMessagesToClosedWindows();
  seen = {};

  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
  XDestroyWindow(display, window);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.format = 32;
  XSendEvent(display, window, False, NoEventMask, &message);
  XSync(display, False);
  EXPECT_EQ(seen.error_code, 0) << "the late message's error was passed on";

  XDestroyWindow(display, window);
  XSync(display, False);
  EXPECT_EQ(seen.error_code, BadWindow);
  EXPECT_EQ(seen.request_code, X_DestroyWindow);

  XSetErrorHandler(nullptr);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace obelisk
