// The run-time layer: halting, the exit chain, the error report and the heap.
#include "platform/runtime.h"

#include <cstdio>
#include <stdexcept>

namespace obelisk {

std::uint8_t* Heap::Get(std::uint32_t size) {
  if (size == 0 || size > free_) return nullptr;
  auto block = std::make_unique<std::uint8_t[]>(size);
  std::uint8_t* address = block.get();
  blocks_.emplace(address, std::make_pair(std::move(block), size));
  free_ -= size;
  return address;
}

void Heap::Free(std::uint8_t* block, std::uint32_t size) {
  if (block == nullptr) return;
  auto it = blocks_.find(block);
  if (it == blocks_.end()) throw std::invalid_argument("Heap::Free: not a block of this heap");
  if (it->second.second != size) throw std::invalid_argument("Heap::Free: size differs from the request");
  free_ += size;
  blocks_.erase(it);
}

Runtime::Runtime(Machine& machine, CpuClass cpu, std::uint32_t heap_bytes)
    : machine_(machine), cpu_(cpu), heap_(heap_bytes) {}

void Runtime::Halt(int code) {
  exit_code_ = code;
  throw ProgramExit{code};
}

void Runtime::RunError(int code, CodeAddress where) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %d at %04X:%04X.\n", code, where.segment, where.offset);
  if (sink_) {
    sink_(line);
  } else {
    std::fputs(line, stdout);
    std::fflush(stdout);
  }
  Halt(code);
}

// Each procedure is taken out of the chain before it runs, so it can put
// back the one it saved when it linked itself in.
void Runtime::RunExitChain() {
  while (exit_proc) {
    ExitProc current = std::move(exit_proc);
    exit_proc = nullptr;
    try {
      current();
    } catch (const ProgramExit& exit) {
      exit_code_ = exit.code;
    }
  }
}

}  // namespace obelisk
