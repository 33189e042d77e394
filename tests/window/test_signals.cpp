// The host's signals end a window run as they end a terminal run: SIGINT
// is the magazine's Ctrl-Break (exit 255), SIGTERM and SIGHUP end it
// through its exit procedures with 128 + the signal. Each signal is raised
// once the program waits at its menu.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "frontends/window/run_window.h"
#include "platform/machine.h"
#include "reader/startup.h"

namespace obelisk::window::testing {
namespace {

class SignalWhenIdle : public WindowProbe {
 public:
  explicit SignalWhenIdle(int signal_number) : signal_number_(signal_number) {}
  void Presented(Screen&) override {}
  void Idle(Machine&, Screen&) override {
    if (raised_) return;
    raised_ = true;
    std::raise(signal_number_);
  }

 private:
  int signal_number_;
  bool raised_ = false;
};

MachineConfig PlainConfig() {
  MachineConfig config;
  config.issue_dir = std::filesystem::path(OBELISK_SOURCE_DIR) / "issue";
  config.boot_time = CivilTime{2026, 3, 7, 21, 30, 0};
  config.audio_device = false;
  config.command_tail = " /b";
  return config;
}

TEST(WindowSignals, EndTheMagazineAsTheTerminalDoes) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const struct {
    int signal_number;
    int code;
  } cases[] = {{SIGINT, 255}, {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    SignalWhenIdle probe(c.signal_number);
    std::ostringstream err;
    EXPECT_EQ(RunProgram(HostOptions{}, PlainConfig(), reader::MagazineMain, err, &probe, Drawing::kProcessor), c.code)
        << err.str();
  }
}

TEST(WindowSignals, EndThroughTheExitProcedures) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    bool exit_procedure_ran = false;
    auto program = [&exit_procedure_ran](Machine& machine) {
      machine.runtime().exit_proc = [&exit_procedure_ran] { exit_procedure_ran = true; };
      for (;;) machine.bios().ReadKey();
    };
    SignalWhenIdle probe(signal_number);
    std::ostringstream err;
    EXPECT_EQ(RunProgram(HostOptions{}, PlainConfig(), program, err, &probe, Drawing::kProcessor), 128 + signal_number);
    EXPECT_TRUE(exit_procedure_ran);
  }
}

}  // namespace
}  // namespace obelisk::window::testing
