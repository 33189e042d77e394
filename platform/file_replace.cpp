// Write-then-rename for every file the host writes.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace obelisk {

namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

std::string Reason(int number) { return std::strerror(number); }

// The permissions a plain new file would get, or those of the file being
// replaced, so that a rewrite does not quietly change who may read it.
mode_t ModeFor(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The owner keeps reading and writing what it wrote, whatever the mask:
  // some hosts (WebAssembly's file system) report one that would take
  // those away too, and the next start could not read the file back.
  return (0666 & ~mask) | 0600;
}

}  // namespace

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Open(const fs::path& path, std::string* error) {
  Discard();
  path_ = path;
  failed_ = false;
  error_number_ = 0;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Hidden and named after the file, so that a leftover from a killed run
  // says what it was.
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    SetError(error, "cannot create " + path.string() + ": " + Reason(errno));
    return false;
  }
  temporary_ = pattern;
  ::fchmod(fd, ModeFor(path));
  file_ = ::fdopen(fd, "w+b");
  if (file_ == nullptr) {
    const int number = errno;
    ::close(fd);
    ::unlink(temporary_.c_str());
    temporary_.clear();
    SetError(error, "cannot create " + path.string() + ": " + Reason(number));
    return false;
  }
  return true;
}

bool FileReplacement::Write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Failed(errno);
  return !failed_;
}

void FileReplacement::Failed(int number) {
  if (!failed_ || error_number_ == 0) error_number_ = number;
  failed_ = true;
}

bool FileReplacement::Commit(std::string* error) {
  if (file_ == nullptr) {
    SetError(error, "cannot write " + path_.string());
    return false;
  }
  // Buffered bytes meet a full disk only here, and some file systems
  // report it only at close.
  if (std::fflush(file_) != 0) Failed(errno);
  if (std::ferror(file_)) Failed(0);
  if (std::fclose(file_) != 0) Failed(errno);
  file_ = nullptr;
  if (!failed_ && ::rename(temporary_.c_str(), path_.c_str()) == 0) {
    temporary_.clear();
    return true;
  }
  if (!failed_) Failed(errno);
  ::unlink(temporary_.c_str());
  temporary_.clear();
  SetError(error, "cannot write " + path_.string() + (error_number_ != 0 ? ": " + Reason(error_number_) : std::string()));
  return false;
}

void FileReplacement::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

bool ReplaceFile(const fs::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
  FileReplacement out;
  if (!out.Open(path, error)) return false;
  out.Write(bytes);
  return out.Commit(error);
}

}  // namespace obelisk
