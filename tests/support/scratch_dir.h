// A directory of its own for one test: the issue directory a Machine's DOS
// sees, filled with just the files the test writes, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace obelisk::testing {

class ScratchDir {
 public:
  // `label` names the directory under the host's temporary one, so a
  // leftover can be told apart (e.g. "reader", "sound").
  explicit ScratchDir(std::string_view label);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace obelisk::testing
