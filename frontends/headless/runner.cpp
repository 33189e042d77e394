// The script runner's state machine.
#include "frontends/headless/runner.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "frontends/headless/snapshot.h"

namespace obelisk::headless {

// Only `have_script` changes what the run reports when the script is used up in a key wait;
// `realtime` makes OnRetrace pace virtual time against the wall clock.
ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands, bool realtime, bool have_script)
    : commands_(std::move(commands)), have_script_(have_script), realtime_(realtime) {}

// Pairs the wall clock with the virtual clock at one moment so OnRetrace can pace against it, then
// runs lines until the first one that waits.
void ScriptRunner::Start(Machine& machine) {
  wall_start_ = std::chrono::steady_clock::now();
  virtual_start_ = machine.Now();
  Continue(machine);
}

void ScriptRunner::OnRetrace(Machine& machine) {
  last_retrace_ = machine.Now();
  if (realtime_) {
    // The wall time due is the start plus the virtual time elapsed: 2.5 s of virtual time since
    // Start sleeps until 2.5 s after wall_start_, and returns at once if that moment has already
    // passed.
    const auto due = wall_start_ + std::chrono::microseconds(static_cast<std::int64_t>(
                                       SecondsFromTicks(machine.Now() - virtual_start_) * 1e6));
    std::this_thread::sleep_until(due);
  }
  // Each retrace retries a key line that found the buffer full; PushKeys goes on from key_index_,
  // so keys already pushed are not pushed twice.
  if (waiting_ == Waiting::kRoom && machine.keyboard().size() < Keyboard::kCapacity) Resume(machine);
}

void ScriptRunner::OnKeyWait(Machine& machine) {
  // The guard clears the flag on every way out, a throw included, so only an idle run from inside
  // this hook sees it set.
  in_key_wait_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{in_key_wait_};
  // Only the first call of a wait sets the start; later calls for the same wait keep it until a
  // key or Ctrl-Break clears it.
  if (!key_wait_since_) key_wait_since_ = machine.Now();

  // The machine asks again after every event while the wait goes on, so a
  // retrace that ends inside it is seen at the next call.
  if (waiting_ == Waiting::kKeyWait && WaitShown()) {
    // Execute returned false for the idle line and left next_ on it, so the line is stepped past
    // here before the script goes on.
    ++next_;
    Resume(machine);
  } else if (waiting_ == Waiting::kRoom) {
    // Retries the key line; if the buffer is still full, Execute sets kRoom again and arms a fresh
    // timeout.
    Resume(machine);
  }
  // The used-up check waits until the buffer is empty, so keys still queued are read before the
  // run stops.
  if (waiting_ == Waiting::kNothing && Done() && machine.keyboard().empty()) {
    switch (used_up_) {
      case UsedUp::kStopWith124:
        throw RunStopped{kExitScriptUsedUp, have_script_ ? "the script is used up while the program waits for a key"
                                                         : "the program waits for a key and no script gives one"};
      case UsedUp::kStopDone:
        throw RunStopped{0, ""};
      case UsedUp::kRunOn:
        break;
    }
  }
}

bool ScriptRunner::LooksAtScreen() const {
  return std::any_of(commands_.begin(), commands_.end(), [](const ScriptCommand& c) {
    return c.kind == ScriptCommand::Kind::kSnap || c.kind == ScriptCommand::Kind::kExpect;
  });
}

Frame ScriptRunner::ShownFrame(Machine& machine) const {
  // After the end nothing changes the screen any more: the next frame, and
  // every one after it, shows it as it is.
  if (ended_ || !shown_) return machine.vga().Snapshot();
  return *shown_;
}

void ScriptRunner::Resume(Machine& machine) {
  // Cancels the pending timeout first so that it cannot fire after the wait has ended.
  DisarmTimeout(machine);
  waiting_ = Waiting::kNothing;
  Continue(machine);
}

void ScriptRunner::Continue(Machine& machine) {
  while (!Done() && waiting_ == Waiting::kNothing) {
    // A line that waits stays at next_, so the hook that ends the wait decides whether to step
    // past it (idle, wait) or run it again (room).
    if (Execute(machine, commands_[next_])) ++next_;
  }
}

bool ScriptRunner::Execute(Machine& machine, const ScriptCommand& cmd) {
  using Kind = ScriptCommand::Kind;
  switch (cmd.kind) {
    case Kind::kKey:
    case Kind::kType:
      if (!PushKeys(machine, cmd)) {
        waiting_ = Waiting::kRoom;
        ArmTimeout(machine, "the keyboard buffer stayed full");
        return false;
      }
      break;
    case Kind::kCtrlBreak:
      // Like a key, Ctrl-Break ends the current key wait, so a later idle needs a new wait.
      key_wait_since_.reset();
      machine.bios().PressCtrlBreak();
      RememberPushed(cmd);
      break;
    case Kind::kIdle:
      // Already inside a key wait that no key has answered, and shown: that
      // is idle.
      if (in_key_wait_ && machine.keyboard().empty() && WaitShown()) break;
      waiting_ = Waiting::kKeyWait;
      ArmTimeout(machine, "the program did not wait for a key");
      return false;
    case Kind::kWait:
      waiting_ = Waiting::kDeadline;
      // No timeout is armed, because the scheduled event ends the wait itself; the callback holds
      // `machine` by reference, so the machine must outlive the event.
      machine.Schedule(machine.Now() + cmd.duration, [this, &machine] {
        ++next_;
        waiting_ = Waiting::kNothing;
        Continue(machine);
      });
      return false;
    case Kind::kSnap: {
      std::string error;
      if (!WriteSnapshot(ShownFrame(machine), cmd.name, &error)) Fail(cmd, error);
      break;
    }
    case Kind::kExpect: {
      const VisibleCells cells = ShownFrame(machine).VisibleCells();
      if (!RowShows(cells, cmd.column, cmd.row, cmd.text)) {
        Fail(cmd, "row " + std::to_string(cmd.row) + " reads \"" + ToUtf8(RowText(cells, cmd.row)) + "\"");
      }
      break;
    }
  }
  return true;
}

bool ScriptRunner::PushKeys(Machine& machine, const ScriptCommand& cmd) {
  key_wait_since_.reset();
  // key_index_ carries over between calls and goes back to 0 only once the whole line is in, so a
  // retry resumes mid-line.
  for (; key_index_ < cmd.keys.size(); ++key_index_) {
    if (!machine.bios().PressKey(cmd.keys[key_index_])) return false;
    // One entry per key, so a `type` line of five characters appears five times in a row.
    RememberPushed(cmd);
  }
  key_index_ = 0;
  return true;
}

void ScriptRunner::RememberPushed(const ScriptCommand& cmd) {
  pushed_.push_back(&cmd);
  // The deque holds at most kCapacity + 1 entries and drops the oldest.
  if (pushed_.size() > Keyboard::kCapacity + 1) pushed_.pop_front();
}

void ScriptRunner::OnKeysFlushed(Machine&, std::size_t count) {
  // The clamp keeps the iterator arithmetic below inside the deque.
  count = std::min(count, pushed_.size());
  if (count == 0 || warnings_ == nullptr) return;
  // One warning a flush, naming each script line that lost keys once.
  std::vector<const ScriptCommand*> lines;
  for (auto it = pushed_.end() - static_cast<std::ptrdiff_t>(count); it != pushed_.end(); ++it) {
    // Consecutive entries from one line are merged: five keys from one `type` line name it once.
    if (lines.empty() || lines.back() != *it) lines.push_back(*it);
  }
  *warnings_ << "obelisk: warning: the program flushed " << count << (count == 1 ? " key" : " keys")
             << " of the script unread (";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    *warnings_ << (i ? ", " : "") << "line " << lines[i]->line << ": " << lines[i]->source;
  }
  *warnings_ << "); put idle before a key the program should read\n";
}

void ScriptRunner::ArmTimeout(Machine& machine, const char* what) {
  const ScriptCommand& cmd = commands_[next_];
  // kStepTimeout is 600 s of virtual time, as the message says; `cmd` refers into commands_, which
  // does not change after construction.
  timeout_ = machine.Schedule(machine.Now() + kStepTimeout, [this, &cmd, what] {
    timeout_.reset();
    Fail(cmd, std::string(what) + " within 10 minutes of virtual time");
  });
}

void ScriptRunner::DisarmTimeout(Machine& machine) {
  if (timeout_) machine.Cancel(*timeout_);
  timeout_.reset();
}

int ScriptRunner::Finish(Machine& machine, int program_exit_code) {
  using Kind = ScriptCommand::Kind;
  // From here on ShownFrame reads the live screen.
  ended_ = true;
  DisarmTimeout(machine);
  // A wait or idle the program's end interrupted returns at once; a key
  // line half pushed cannot be finished.
  if (waiting_ == Waiting::kKeyWait || waiting_ == Waiting::kDeadline) ++next_;
  waiting_ = Waiting::kNothing;
  for (; !Done(); ++next_) {
    const ScriptCommand& cmd = commands_[next_];
    switch (cmd.kind) {
      case Kind::kKey:
      case Kind::kType:
      case Kind::kCtrlBreak:
        // Fail never returns, so this case does not fall through to the next one.
        Fail(cmd, "the program has ended (exit code " + std::to_string(program_exit_code) + "); no key reaches it");
      case Kind::kIdle:
      case Kind::kWait:
        break;
      case Kind::kSnap:
      case Kind::kExpect:
        // For these kinds, Execute never waits.
        Execute(machine, cmd);
        break;
    }
  }
  return program_exit_code;
}

void ScriptRunner::Fail(const ScriptCommand& cmd, const std::string& reason) const {
  throw RunStopped{kExitStepFailed, "script line " + std::to_string(cmd.line) + " (" + cmd.source + "): " + reason};
}

}  // namespace obelisk::headless
