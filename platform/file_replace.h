// Files the host writes (snapshots, screenshots, WAV output, exported art,
// SOUND.CFG) appear whole or not at all: they are written under a temporary
// name in the same folder and renamed over their name only once every byte
// is out. A write that fails on the way (a full disk, a quota) removes the
// temporary file and leaves whatever held the name before byte for byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace obelisk {

class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();  // discards what was not committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the temporary file beside `path`. False (with the reason in
  // `error`) when the folder cannot take it; nothing is left behind then.
  bool Open(const std::filesystem::path& path, std::string* error = nullptr);
  // The temporary file, open for writing and seeking; null when not open.
  std::FILE* file() const { return file_; }
  bool is_open() const { return file_ != nullptr; }
  // Writes all of `bytes`; a short write marks the file failed.
  bool Write(std::span<const std::uint8_t> bytes);
  // Marks the file failed, for a writer that found its own fault (libpng).
  void Fail() { Failed(0); }
  // Flushes, closes and renames the file over its name. False when any
  // write failed on the way or the rename did not happen: the temporary
  // file is removed and the old file is untouched.
  bool Commit(std::string* error = nullptr);
  // Removes the temporary file; the old file stays.
  void Discard();

  const std::filesystem::path& path() const { return path_; }

 private:
  void Failed(int error_number);

  std::filesystem::path path_;
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int error_number_ = 0;  // errno of the first failure, 0 when unknown
};

// The whole of `bytes` as the file `path`, through a FileReplacement.
bool ReplaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                 std::string* error = nullptr);

}  // namespace obelisk
