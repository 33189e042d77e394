/*
 * Gives each test a directory of its own under the host's temporary one. The constructor builds a
 * unique path, empties whatever is already there and creates it, and the destructor removes it
 * with its contents. Write, Read and Exists take names relative to it; Write and Read throw
 * std::runtime_error when the stream fails.
 */
#include "tests/support/scratch_dir.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace obelisk::testing {

ScratchDir::ScratchDir(std::string_view label) {
  // Test programs run in parallel under CTest: the process id keeps their
  // directories apart, the counter those of one program.
  static std::atomic<int> counter{0};
  // Example: label "reader" in process 4242 with the counter at 0 gives obelisk-reader-4242-0.
  // counter++ is atomic, so two directories made at once in one process still get different names.
  path_ = std::filesystem::temp_directory_path() /
          ("obelisk-" + std::string(label) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Clears a directory left at this path by an earlier process with the same id, so the test sees
  // only the files it writes.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps remove_all from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a file that would not open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ScratchDir::Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

}  // namespace obelisk::testing
