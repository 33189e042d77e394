// Shared pieces of the platform tests: a machine with a fixed boot time and
// a host that types prepared keys when the program waits for one.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/machine.h"

namespace obelisk::testing {

inline MachineConfig TestConfig(std::filesystem::path dir = ".") {
  MachineConfig config;
  config.boot_time = CivilTime{2026, 3, 14, 0, 0, 0};
  config.issue_dir = std::move(dir);
  return config;
}

// Answers each key wait with the next prepared action (a keystroke, or
// anything else the test wants to happen there).
class KeyHost : public Host {
 public:
  void Type(Keystroke k) {
    actions_.push_back([k](Machine& m) { m.bios().PressKey(k); });
  }
  void TypeText(const std::string& text) {
    for (char c : text) Type(*keys::ForCharacter(c));
  }
  void Then(std::function<void(Machine&)> action) { actions_.push_back(std::move(action)); }
  void OnKeyWait(Machine& m) override {
    ++waits;
    if (actions_.empty()) return;
    auto action = std::move(actions_.front());
    actions_.pop_front();
    action(m);
  }
  void OnRetrace(Machine&) override { ++retraces; }
  int waits = 0;
  int retraces = 0;

 private:
  std::deque<std::function<void(Machine&)>> actions_;
};

// The text of `count` cells of page 0 from (column, row), 1-based.
inline std::string ScreenText(Machine& m, int column, int row, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += static_cast<char>(m.vga().text()[static_cast<std::size_t>((row - 1) * 80 + column - 1 + i) * 2]);
  }
  return s;
}

inline std::uint8_t AttributeAt(Machine& m, int column, int row) {
  return m.vga().text()[static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2 + 1];
}

}  // namespace obelisk::testing
