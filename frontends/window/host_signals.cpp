// Signal handlers for the window front end. The handlers only count and
// record; the window's pacing loop, which wakes at least once a frame,
// hands the requests to the machine.
#include "frontends/window/host_signals.h"

#include <atomic>
#include <csignal>

namespace obelisk::window {
namespace {

// The handlers touch nothing but these atomics, and a handler may only use atomics that are
// lock-free.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_ctrl_breaks{0};
// The number of the first SIGTERM or SIGHUP. It stays set after being reported, so a later ending
// signal still finds it nonzero.
std::atomic<int> g_end_signal{0};
// Set by the first TakeHostSignals that sees an end signal, so each run reports its end signal
// once.
std::atomic<bool> g_end_reported{false};

void OnInterrupt(int) { g_ctrl_breaks.fetch_add(1); }

void OnEnd(int signal_number) {
  int expected = 0;
  // The exchange fails when an ending signal is already stored. The second SIGTERM or SIGHUP then
  // gets its default action back and is raised again, ending the process.
  if (!g_end_signal.compare_exchange_strong(expected, signal_number)) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
}

struct Handler {
  int signal_number;
  void (*handler)(int);
  // When true and the previous disposition is SIG_IGN, no handler is installed; SIGTERM replaces
  // even an ignored disposition.
  bool keep_ignored;
};
constexpr Handler kHandlers[] = {
    {SIGINT, OnInterrupt, true},
    {SIGTERM, OnEnd, false},
    {SIGHUP, OnEnd, true},
};
constexpr std::size_t kHandlerCount = sizeof kHandlers / sizeof kHandlers[0];
// The dispositions found at construction, in kHandlers order, which the destructor puts back.
struct sigaction g_previous[kHandlerCount];

}  // namespace

HostSignals::HostSignals() {
  // Cleared for each run so that nothing left from an earlier run is reported.
  g_ctrl_breaks = 0;
  g_end_signal = 0;
  g_end_reported = false;
  for (std::size_t i = 0; i < kHandlerCount; ++i) {
    sigaction(kHandlers[i].signal_number, nullptr, &g_previous[i]);
    if (kHandlers[i].keep_ignored && g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = kHandlers[i].handler;
    // SA_RESTART resumes interrupted system calls instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(kHandlers[i].signal_number, &action, nullptr);
  }
}

HostSignals::~HostSignals() {
  for (std::size_t i = 0; i < kHandlerCount; ++i) sigaction(kHandlers[i].signal_number, &g_previous[i], nullptr);
}

HostSignalRequests TakeHostSignals() {
  HostSignalRequests requests;
  requests.ctrl_breaks = g_ctrl_breaks.exchange(0);
  const int end = g_end_signal.load();
  if (end != 0 && !g_end_reported.exchange(true)) requests.end_signal = end;
  return requests;
}

}  // namespace obelisk::window
