// What the terminal front end costs on a pseudo-terminal: the real program
// (--frontend=terminal /b) runs on a pty of 80x25 while this program plays
// the keys, counts the bytes it draws and reads its CPU time from /proc.
// Scenarios: the plain main menu waiting, an article scrolling with a key
// held down, full-screen changes, and a whole plain-mode walk from start to
// end. Targets: an idle screen writes nothing and takes under 1 % CPU; a
// full-screen change stays under 20 KB.
//
//   bench_terminal [truecolor|256]   (both when no argument is given)
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program's CPU time (user and system) in seconds: the scheduler's
// nanosecond count where the kernel keeps it, else the tick count.
double CpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (schedstat >> ns) return ns / 1e9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class Program {
 public:
  explicit Program(bool truecolor) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      if (truecolor) {
        setenv("COLORTERM", "truecolor", 1);
      } else {
        unsetenv("COLORTERM");
      }
      execl(OBELISK_BINARY, "obelisk", "--frontend=terminal", "--dir=" OBELISK_ISSUE_DIR, "/b",
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  // Reads output until none came for `quiet_ms` (or the program ended);
  // the bytes read.
  std::size_t Settle(int quiet_ms = 300) {
    std::size_t total = 0;
    char buffer[65536];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) return total;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return total;
      total += static_cast<std::size_t>(n);
    }
  }

  // Reads output for `seconds`, whatever comes.
  std::size_t ReadFor(double seconds) {
    std::size_t total = 0;
    char buffer[65536];
    const Clock::time_point start = Clock::now();
    for (;;) {
      const double left = seconds - SecondsSince(start);
      if (left <= 0) return total;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return total;
      total += static_cast<std::size_t>(n);
    }
  }

  void Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("write");
  }

  // A key, then its output until the screen is quiet.
  std::size_t Press(const std::string& bytes) {
    Type(bytes);
    return Settle();
  }

  double cpu() const { return CpuSeconds(pid_); }

  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
};

const std::string kUp = "\x1b[A", kDown = "\x1b[B", kEnter = "\r", kEsc = "\x1b", kPgDn = "\x1b[6~";

// From the main menu to the longest article: reviews, the last entry.
void OpenLongestArticle(Program& p) {
  p.Press(kUp);
  p.Press(kUp);
  p.Press(kEnter);
  for (int i = 0; i < 13; ++i) p.Press(kDown);
  p.Press(kEnter);
}

void Scenarios(bool truecolor) {
  std::printf("\n%s\n", truecolor ? "COLORTERM=truecolor (24-bit SGR)" : "no COLORTERM (256-colour cube)");

  {
    Program p(truecolor);
    const std::size_t first = p.Settle(500);
    std::printf("  first picture (main menu, every cell)    %7zu bytes\n", first);

    const double cpu0 = p.cpu();
    constexpr double kIdleSeconds = 10;
    const std::size_t idle = p.ReadFor(kIdleSeconds);
    const double cpu = (p.cpu() - cpu0) / kIdleSeconds * 100;
    std::printf("  main menu waiting, %2.0f s                 %7.1f bytes/s  %5.2f %% CPU\n", kIdleSeconds,
                static_cast<double>(idle) / kIdleSeconds, cpu);

    std::printf("  full change: menu -> entry list          %7zu bytes\n", p.Press(kEnter));
    std::printf("  full change: entry list -> article       %7zu bytes\n", p.Press(kEnter));
    std::printf("  full change: article -> entry list       %7zu bytes\n", p.Press(kEsc));
    std::printf("  full change: entry list -> menu          %7zu bytes\n", p.Press(kEsc));

    OpenLongestArticle(p);
    // A key held down: the keyboard repeats it 20 times a second.
    constexpr int kRepeats = 60;
    const double scroll_cpu0 = p.cpu();
    const Clock::time_point start = Clock::now();
    std::size_t scrolled = 0;
    for (int i = 0; i < kRepeats; ++i) {
      p.Type(kDown);
      scrolled += p.ReadFor(0.05);
    }
    scrolled += p.Settle();
    const double seconds = SecondsSince(start);
    std::printf("  article scrolling, 20 lines/s, %4.1f s     %7.0f bytes/s  %5.2f %% CPU  (%zu bytes a line)\n",
                seconds, static_cast<double>(scrolled) / seconds, (p.cpu() - scroll_cpu0) / seconds * 100,
                scrolled / kRepeats);
    const double page_cpu0 = p.cpu();
    const Clock::time_point page_start = Clock::now();
    std::size_t paged = 0;
    for (int i = 0; i < 8; ++i) {
      p.Type(kPgDn);
      paged += p.ReadFor(0.25);
    }
    const double page_seconds = SecondsSince(page_start);
    std::printf("  article paging, 4 pages/s, %4.1f s         %7.0f bytes/s  %5.2f %% CPU  (%zu bytes a page)\n",
                page_seconds, static_cast<double>(paged) / page_seconds,
                (p.cpu() - page_cpu0) / page_seconds * 100, paged / 8);
  }

  {
    // The whole plain mode, as a reader goes through it.
    Program p(truecolor);
    const Clock::time_point start = Clock::now();
    std::size_t bytes = p.Settle(500);
    const std::vector<std::string> walk = {
        kDown, kDown, kDown, kUp, kUp, kUp, kEnter, kEnter, kDown, kDown, kPgDn, kEsc, kDown, kEnter, kEsc, kEsc,
        kDown, kEnter, kDown, kEnter, kPgDn, kPgDn, kEsc, kEsc, kEsc, kDown, kDown, kEnter, kDown, kDown, kDown,
        kEnter, kPgDn, kPgDn, kPgDn, kEsc, kEsc, kEsc, kUp, kEsc};
    for (const std::string& key : walk) bytes += p.Press(key);
    const double cpu = p.cpu();
    const int code = p.Wait();
    const double seconds = SecondsSince(start);
    std::printf("  whole plain-mode walk, %zu keys, %4.1f s   %7.0f bytes/s  %5.2f %% CPU  (%zu bytes, %.2f s CPU, exit %d)\n",
                walk.size(), seconds, static_cast<double>(bytes) / seconds, cpu / seconds * 100, bytes, cpu, code);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "truecolor") Scenarios(true);
  if (only.empty() || only == "256") Scenarios(false);
  return 0;
}
