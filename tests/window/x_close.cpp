// x_close: the real program in a window on the X display of $DISPLAY,
// closed the way a desktop closes it, round after round, with the
// processor kept busy. Each round starts the program, waits until its
// window is mapped, asks it to end (the window manager's close button:
// a WM_DELETE_WINDOW message; or SIGTERM, the desktop's request at log
// out) and expects the program's own end with nothing on standard error:
// exit code 0 for the close, 143 (128 + SIGTERM, through its exit
// procedures, as the terminal ends) for the signal.
//
// The helper connects once, before the first program starts, and then only
// reads the events the server sends it: a client connecting while another
// one connects is sometimes hung up on, so nothing here polls the server
// with fresh connections while the program opens its window.
//
// Usage: x_close [--rounds=N] [--load=N] [--signal] [--timeout=S] -- PROGRAM ARGS...
// Exit: 0 every round ended cleanly, 1 a round did not, 2 bad usage,
// 77 no display to run on (skipped).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int rounds = 1;
  int load = 2;
  bool signal = false;
  int timeout_s = 20;
  std::vector<char*> program;
};

// A window already gone by the time a message reaches it is no fault of
// the helper's; the program's own exit status says what happened.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Busy processes, so that the program is started, drawn and closed on a
// machine whose processor is taken.
std::vector<pid_t> StartLoad(int count) {
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Gone with the helper, however it ends.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    if (pid > 0) pids.push_back(pid);
  }
  return pids;
}

void StopLoad(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

bool NamedObelisk(Display* display, Window window) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || !name) return false;
  const bool ours = std::string_view(name) == "obelisk";
  XFree(name);
  return ours;
}

int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The program's standard error, read while waiting so that it can never
// block on a full pipe.
void Drain(int fd, std::string& into, bool& open) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0) {
    open = false;
  }
}

// Waits for the mapping of the program's window: the window, or None when
// the program ended first or the time ran out.
Window WaitForWindow(Display* display, int err_fd, std::string& err, bool& err_open, Clock::time_point deadline) {
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && NamedObelisk(display, event.xmap.window)) return event.xmap.window;
    }
    // Standard error closed: the program has ended.
    if (!err_open) return None;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {err_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, Remaining(deadline));
    if (ready <= 0) return None;
    if (fds[1].revents) Drain(err_fd, err, err_open);
  }
}

// Waits for the end of standard error (the program has gone), then for
// its exit status. -1 when it is still running at the deadline; a death by
// a signal is 1000 + the signal, so that it never passes for the program's
// own exit with 128 + the signal.
int WaitForExit(pid_t pid, int err_fd, std::string& err, bool& err_open, Clock::time_point deadline) {
  while (err_open) {
    pollfd fd{err_fd, POLLIN, 0};
    if (poll(&fd, 1, Remaining(deadline)) <= 0) return -1;
    Drain(err_fd, err, err_open);
  }
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    // Standard error can close a moment before the process is reaped.
    if (Remaining(deadline) == 0) return -1;
    pollfd none{-1, 0, 0};
    poll(&none, 0, 5);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1000 + WTERMSIG(status);
}

// Lets the program run on for `ms` (reading what it writes meanwhile), so
// that the close finds it at another moment of its start each round.
void RunOn(int ms, int err_fd, std::string& err, bool& err_open) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  while (err_open && Remaining(until) > 0) {
    pollfd fd{err_fd, POLLIN, 0};
    if (poll(&fd, 1, Remaining(until)) > 0) Drain(err_fd, err, err_open);
  }
}

void SendDelete(Display* display, Window window) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &message);
  XFlush(display);
}

// One start and close; true when it ended as it should.
bool Round(Display* display, const Options& options, int round) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    std::perror("x_close: pipe");
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("x_close: fork");
    return false;
  }
  if (pid == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    close(ConnectionNumber(display));
    execv(options.program[0], options.program.data());
    std::perror("x_close: exec");
    _exit(127);
  }
  close(pipe_fds[1]);
  const int err_fd = pipe_fds[0];
  std::string err;
  bool err_open = true;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeout_s);

  bool ok = true;
  const Window window = WaitForWindow(display, err_fd, err, err_open, deadline);
  if (window == None) {
    std::fprintf(stderr, "round %d: no window appeared\n", round);
    kill(pid, SIGKILL);
    ok = false;
  } else {
    // From at once to most of a second after the window appears: while
    // SDL still starts, while the first pictures are drawn, while the
    // program waits.
    RunOn((round - 1) * 150 % 1000, err_fd, err, err_open);
    if (options.signal) {
      kill(pid, SIGTERM);
    } else {
      SendDelete(display, window);
    }
  }
  const int code = WaitForExit(pid, err_fd, err, err_open, deadline);
  close(err_fd);
  if (code == -1) {
    std::fprintf(stderr, "round %d: still running %d s after it started\n", round, options.timeout_s);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ok = false;
  } else if (const int expected = options.signal ? 128 + SIGTERM : 0; ok && code != expected) {
    std::fprintf(stderr, "round %d: exit code %d, expected %d\n", round, code, expected);
    ok = false;
  }
  if (!err.empty()) {
    std::fprintf(stderr, "round %d: standard error was not empty:\n%s", round, err.c_str());
    ok = false;
  }
  return ok;
}

bool Parse(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.starts_with("--rounds=")) {
      options.rounds = std::atoi(argv[i] + 9);
    } else if (arg.starts_with("--load=")) {
      options.load = std::atoi(argv[i] + 7);
    } else if (arg.starts_with("--timeout=")) {
      options.timeout_s = std::atoi(argv[i] + 10);
    } else if (arg == "--signal") {
      options.signal = true;
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) options.program.push_back(argv[i]);
  options.program.push_back(nullptr);
  return options.program.size() > 1 && options.rounds > 0 && options.timeout_s > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: x_close [--rounds=N] [--load=N] [--signal] [--timeout=S] -- PROGRAM ARGS...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x_close: no X display to run on\n");
    return 77;
  }
  XSetErrorHandler(IgnoreXError);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const std::vector<pid_t> load = StartLoad(options.load);
  int failed = 0;
  for (int round = 1; round <= options.rounds; ++round) {
    if (!Round(display, options, round)) ++failed;
  }
  StopLoad(load);
  XCloseDisplay(display);
  std::printf("%d of %d closes ended cleanly (%s, %d busy processes)\n", options.rounds - failed, options.rounds,
              options.signal ? "SIGTERM" : "WM_DELETE_WINDOW", options.load);
  return failed == 0 ? 0 : 1;
}
