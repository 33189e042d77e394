// Runs an automation script alongside the program, driven from the small
// PC's hooks: the script never drives the program, it only answers when the
// machine asks (a key wait, a retrace, an event it scheduled).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frontends/headless/script.h"
#include "platform/machine.h"

namespace obelisk::headless {

// How the runner stops the run from inside a hook: thrown through the
// program (which catches only its own ProgramExit) to the headless front
// end, which reports it and ends with `code`.
struct RunStopped {
  int code;
  std::string message;
};

inline constexpr int kExitStepFailed = 3;
inline constexpr int kExitScriptUsedUp = 124;

// The runner is a small state machine. It executes lines until one makes
// it wait:
//   key, type   push into the BIOS buffer and go on at once; a key that
//               finds the buffer full waits for room (checked at every
//               retrace and key wait)
//   idle        waits for the next key wait with an empty buffer, and in
//               it for the end of a retrace, so that the screen the program
//               waits on is the one the monitor shows
//   wait D      waits for an event it scheduled at Now() + D
// and resumes from the hook that ends the wait. `idle` and waiting for room
// fail after 10 minutes of virtual time. Used up while the program waits for
// a key, it stops the run with 124; a failed step stops it with 3.
//
// `snap` and `expect` look at the picture the monitor shows: the frame the
// host took at the end of the last retrace (SetShown), or, once the program
// has ended, its last screen.
class ScriptRunner : public Host {
 public:
  // What a key wait does once the script is used up: stop the run with 124
  // (and a message), stop it as done (exit code 0, no message), or let the
  // program wait on while virtual time runs.
  enum class UsedUp { kStopWith124, kStopDone, kRunOn };

  ScriptRunner(std::vector<ScriptCommand> commands, bool realtime, bool have_script = true);
  void SetUsedUp(UsedUp used_up) { used_up_ = used_up; }

  // Whether any line looks at the screen, so the host keeps the shown frame.
  bool LooksAtScreen() const;
  void SetShown(std::shared_ptr<const Frame> frame) { shown_ = std::move(frame); }

  // Before the program starts: the lines up to the first that waits.
  void Start(Machine& machine);
  // After the program ended: the rest of the script against its last
  // screen. Returns the run's exit code (the program's, or 3).
  int Finish(Machine& machine, int program_exit_code);

  // Where the runner warns that the program flushed scripted keys unread
  // (nowhere until set).
  void SetWarnings(std::ostream& out) { warnings_ = &out; }

  void OnRetrace(Machine& machine) override;
  void OnKeyWait(Machine& machine) override;
  // The keys lost are the last `count` the script pushed: the buffer is
  // first in, first out, and only the script fills it.
  void OnKeysFlushed(Machine& machine, std::size_t count) override;

 private:
  enum class Waiting { kNothing, kKeyWait, kDeadline, kRoom };
  static constexpr Ticks kStepTimeout = 600ull * kTimerInputHz;

  void Continue(Machine& machine);
  void Resume(Machine& machine);
  // True when the line is done, false when it made the runner wait.
  bool Execute(Machine& machine, const ScriptCommand& cmd);
  bool PushKeys(Machine& machine, const ScriptCommand& cmd);
  void RememberPushed(const ScriptCommand& cmd);
  void ArmTimeout(Machine& machine, const char* what);
  void DisarmTimeout(Machine& machine);
  bool Done() const { return next_ >= commands_.size(); }
  [[noreturn]] void Fail(const ScriptCommand& cmd, const std::string& reason) const;

  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  std::size_t key_index_ = 0;  // keys of the current key/type line pushed so far
  Waiting waiting_ = Waiting::kNothing;
  std::optional<EventQueue::Id> timeout_;
  bool in_key_wait_ = false;
  bool have_script_;
  // The script lines of the latest keys pushed, newest last: enough to
  // name every key a full buffer can hold.
  std::deque<const ScriptCommand*> pushed_;
  std::ostream* warnings_ = nullptr;
  UsedUp used_up_ = UsedUp::kStopWith124;

  // The current key wait began at key_wait_since_ (cleared when a key goes
  // in); the last retrace ended at last_retrace_.
  std::optional<Ticks> key_wait_since_;
  std::optional<Ticks> last_retrace_;
  bool WaitShown() const { return key_wait_since_ && last_retrace_ && *last_retrace_ >= *key_wait_since_; }
  Frame ShownFrame(Machine& machine) const;
  std::shared_ptr<const Frame> shown_;
  bool ended_ = false;

  bool realtime_;
  std::chrono::steady_clock::time_point wall_start_;
  Ticks virtual_start_ = 0;
};

}  // namespace obelisk::headless
