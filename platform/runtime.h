// The run-time layer the magazine was built on: processor class, exit
// chain, halting, the run-time error report and the heap.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace obelisk {

class Machine;

enum class CpuClass { k8086, k286, k386 };

// Thrown to end the program from however deep; Machine::Run catches it,
// runs the exit chain and returns the code.
struct ProgramExit {
  int code;
};

// Where a run-time error is reported to have happened, as segment:offset.
struct CodeAddress {
  std::uint16_t segment = 0, offset = 0;
};

// Memory the loaders ask for. A budget of free conventional memory; a
// request that cannot be met, or one for 0 bytes, yields no block (the
// heap rule the loader module installs at start-up). Blocks are counted so
// tests can check that a failed load left none behind.
class Heap {
 public:
  explicit Heap(std::uint32_t budget_bytes) : free_(budget_bytes) {}
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Blocks come zero-filled, so runs repeat exactly.
  std::uint8_t* Get(std::uint32_t size);
  // Giving back a block the heap did not hand out, or with another size,
  // is a fault of the caller (std::invalid_argument); nullptr is ignored.
  void Free(std::uint8_t* block, std::uint32_t size);
  std::uint32_t free_bytes() const { return free_; }
  std::size_t blocks() const { return blocks_.size(); }

 private:
  std::uint32_t free_;
  std::map<std::uint8_t*, std::pair<std::unique_ptr<std::uint8_t[]>, std::uint32_t>> blocks_;
};

class Runtime {
 public:
  Runtime(Machine& machine, CpuClass cpu, std::uint32_t heap_bytes);

  CpuClass cpu() const { return cpu_; }
  Heap& heap() { return heap_; }

  // The exit chain: one current exit procedure. A module that links itself
  // in remembers the current one and puts it back when it runs, so every
  // procedure runs once on every end of the program, last linked first.
  using ExitProc = std::function<void()>;
  ExitProc exit_proc;

  // Ends the program with an exit code (through ProgramExit).
  [[noreturn]] void Halt(int code);
  // "Runtime error N at SSSS:OOOO." on the host's standard output, then
  // Halt(N). The screen is left as it is.
  [[noreturn]] void RunError(int code, CodeAddress where);

  // Runs the exit chain; Machine::Run calls it once the program has ended.
  // An exit procedure that halts in its turn sets a new exit code and the
  // chain goes on with the next procedure.
  void RunExitChain();

  // The exit code of the ending program (ExitCode): set by Halt, read by
  // exit procedures and by Machine::Run.
  int exit_code() const { return exit_code_; }
  void set_exit_code(int code) { exit_code_ = code; }

  // Where the report goes: the host's standard output unless a front end
  // keeps it to print after it has restored the terminal.
  void SetReportSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

 private:
  Machine& machine_;
  CpuClass cpu_;
  Heap heap_;
  std::function<void(std::string_view)> sink_;
  int exit_code_ = 0;
};

}  // namespace obelisk
