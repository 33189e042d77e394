// DOS of the small PC: files in the issue directory, console input, the
// vector table calls, the date and time, the multiplex time-slice release.
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/file_replace.h"
#include "platform/machine.h"

namespace obelisk {

namespace fs = std::filesystem;

namespace {
constexpr std::uint16_t kFirstHandle = 5;

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Whether `path` lies below `root`, both free of links and dots.
bool Below(const fs::path& root, const fs::path& path) {
  auto part = path.begin();
  for (const fs::path& step : root) {
    if (part == path.end() || *part != step) return false;
    ++part;
  }
  return part != path.end();
}

bool LeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
unsigned DaysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}
bool ValidDate(unsigned y, unsigned m, unsigned d) {
  return y >= 1980 && y <= 2099 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// Hundredths of a second since midnight and BIOS ticks (1573040 a day).
constexpr std::uint64_t kHundredthsPerDay = 8'640'000;
}  // namespace

Dos::Dos(Machine& machine, fs::path issue_dir) : machine_(machine), dir_(std::move(issue_dir)) {
  const CivilTime& boot = machine_.config().boot_time;
  if (ValidDate(static_cast<unsigned>(boot.year), static_cast<unsigned>(boot.month), static_cast<unsigned>(boot.day))) {
    date_ = DosDate{static_cast<std::uint16_t>(boot.year), static_cast<std::uint8_t>(boot.month),
                    static_cast<std::uint8_t>(boot.day)};
  }
}

Dos::~Dos() {
  // The program's end closes what it left open, as DOS does: what it
  // created keeps its name.
  for (auto& [handle, file] : files_) {
    if (file.replacement) {
      file.replacement->Commit();
    } else {
      std::fclose(file.file);
    }
  }
}

// --- Files --------------------------------------------------------------------

DosResult<fs::path> Dos::Resolve(std::string_view name, bool must_exist) const {
  if (name.empty()) return {{}, dos_error::kFileNotFound};
  if (name.find_first_of("/\\:") != std::string_view::npos || name.find("..") != std::string_view::npos) {
    return {{}, dos_error::kPathNotFound};
  }
  // DOS knows one spelling of a name; when the host directory holds several
  // that differ only in case, the exact spelling wins, else the first in
  // byte order, so the choice does not depend on the directory's order.
  std::error_code ec;
  std::optional<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_, ec)) {
    const std::string candidate = entry.path().filename().string();
    if (!SameNameIgnoringCase(candidate, name)) continue;
    if (candidate == name) {
      found = entry.path();
      break;
    }
    if (!found || candidate < found->filename().string()) found = entry.path();
  }
  if (ec) return {{}, dos_error::kPathNotFound};
  if (!found) {
    if (must_exist) return {{}, dos_error::kFileNotFound};
    found = dir_ / std::string(name);
  }
  // A link is followed only as far as the issue directory reaches; one
  // that leads (or dangles) outside it is as unreachable as a name with a
  // directory. The directory itself may be a link.
  const fs::path root = fs::canonical(dir_, ec);
  if (ec) return {{}, dos_error::kPathNotFound};
  // A dangling link is refused whatever it names: the file it would
  // create cannot be checked before it exists.
  if (fs::is_symlink(fs::symlink_status(*found, ec)) && !fs::exists(*found, ec)) {
    return {{}, dos_error::kPathNotFound};
  }
  const fs::path real = fs::weakly_canonical(*found, ec);
  if (ec || !Below(root, real)) return {{}, dos_error::kPathNotFound};
  return {real, 0};
}

DosResult<std::uint16_t> Dos::AddFile(std::FILE* file, std::uint8_t access,
                                      std::unique_ptr<FileReplacement> replacement) {
  std::uint16_t handle = kFirstHandle;
  while (files_.count(handle) != 0) ++handle;
  files_.emplace(handle, OpenFile{file, access, std::move(replacement)});
  return {handle, 0};
}

DosResult<std::uint16_t> Dos::Open(std::string_view name, std::uint8_t access) {
  machine_.Advance(kServiceCallTicks);
  // Bits 4-6 (sharing) and 7 (inheritance) do not concern a lone program.
  access &= 0x0F;
  if (access > kAccessReadWrite) return {0, dos_error::kInvalidAccessCode};
  const DosResult<fs::path> path = Resolve(name, true);
  if (!path.ok()) return {0, path.error};
  struct stat info {};
  if (::stat(path.value.c_str(), &info) != 0) return {0, dos_error::kFileNotFound};
  if (!S_ISREG(info.st_mode)) return {0, dos_error::kAccessDenied};
  if (access != kAccessRead && !(info.st_mode & S_IWUSR)) {
    if (!machine_.config().open_read_only_files) return {0, dos_error::kAccessDenied};
    access = kAccessRead;
  }
  if (files_.size() >= kMaxOpenFiles) return {0, dos_error::kTooManyOpenFiles};
  // The resolved path is opened without following a last link, so a link
  // put in its place after the check above is refused, not followed.
  const int fd = ::open(path.value.c_str(), (access == kAccessRead ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {0, dos_error::kAccessDenied};
  std::FILE* file = ::fdopen(fd, access == kAccessRead ? "rb" : "r+b");
  if (file == nullptr) {
    ::close(fd);
    return {0, dos_error::kAccessDenied};
  }
  return AddFile(file, access);
}

DosResult<std::uint16_t> Dos::Create(std::string_view name) {
  machine_.Advance(kServiceCallTicks);
  const DosResult<fs::path> path = Resolve(name, false);
  if (!path.ok()) return {0, path.error};
  struct stat info {};
  if (::stat(path.value.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || !(info.st_mode & S_IWUSR))) {
    return {0, dos_error::kAccessDenied};
  }
  if (files_.size() >= kMaxOpenFiles) return {0, dos_error::kTooManyOpenFiles};
  // Written beside its name and renamed over it at Close: a full disk
  // leaves the old file whole instead of an empty one.
  auto replacement = std::make_unique<FileReplacement>();
  if (!replacement->Open(path.value)) return {0, dos_error::kAccessDenied};
  std::FILE* file = replacement->file();
  return AddFile(file, kAccessReadWrite, std::move(replacement));
}

DosResult<std::uint16_t> Dos::Read(std::uint16_t handle, std::span<std::uint8_t> buffer) {
  machine_.Advance(kServiceCallTicks);
  auto it = files_.find(handle);
  if (it == files_.end()) return {0, dos_error::kInvalidHandle};
  if (it->second.access == kAccessWrite) return {0, dos_error::kAccessDenied};
  const std::size_t wanted = std::min<std::size_t>(buffer.size(), 0xFFFF);
  std::fflush(it->second.file);
  const std::size_t got = std::fread(buffer.data(), 1, wanted, it->second.file);
  std::clearerr(it->second.file);
  return {static_cast<std::uint16_t>(got), 0};
}

DosResult<std::uint16_t> Dos::Write(std::uint16_t handle, std::span<const std::uint8_t> bytes) {
  machine_.Advance(kServiceCallTicks);
  auto it = files_.find(handle);
  if (it == files_.end()) return {0, dos_error::kInvalidHandle};
  if (it->second.access == kAccessRead) return {0, dos_error::kAccessDenied};
  std::FILE* file = it->second.file;
  FileReplacement* replacement = it->second.replacement.get();
  if (bytes.empty()) {
    std::fflush(file);
    if (::ftruncate(::fileno(file), ::ftello(file)) != 0) {
      if (replacement) replacement->Fail();
      return {0, dos_error::kAccessDenied};
    }
    return {0, 0};
  }
  const std::size_t count = std::min<std::size_t>(bytes.size(), 0xFFFF);
  // A read may have left the stream reading; a seek makes it writable.
  std::fseek(file, 0, SEEK_CUR);
  std::size_t put = std::fwrite(bytes.data(), 1, count, file);
  // A full disk shows at the flush; what did not reach the disk was not
  // written, as DOS reports it in the count.
  if (std::fflush(file) != 0) {
    std::clearerr(file);
    put = 0;
  }
  if (put < count && replacement) replacement->Fail();
  return {static_cast<std::uint16_t>(put), 0};
}

DosResult<std::uint32_t> Dos::Seek(std::uint16_t handle, std::int32_t offset, SeekOrigin origin) {
  machine_.Advance(kServiceCallTicks);
  auto it = files_.find(handle);
  if (it == files_.end()) return {0, dos_error::kInvalidHandle};
  std::FILE* file = it->second.file;
  std::fflush(file);
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::kStart: base = 0; break;
    case SeekOrigin::kCurrent: base = ::ftello(file); break;
    case SeekOrigin::kEnd: {
      struct stat info {};
      if (::fstat(::fileno(file), &info) != 0) return {0, dos_error::kInvalidHandle};
      base = info.st_size;
      break;
    }
    default: return {0, dos_error::kInvalidFunction};
  }
  const std::int64_t target = base + offset;
  if (target < 0 || target > 0xFFFFFFFFLL) return {0, dos_error::kInvalidFunction};
  if (::fseeko(file, static_cast<off_t>(target), SEEK_SET) != 0) return {0, dos_error::kInvalidFunction};
  return {static_cast<std::uint32_t>(target), 0};
}

DosResult<bool> Dos::Close(std::uint16_t handle) {
  machine_.Advance(kServiceCallTicks);
  auto it = files_.find(handle);
  if (it == files_.end()) return {false, dos_error::kInvalidHandle};
  if (it->second.replacement) {
    it->second.replacement->Commit();
  } else {
    std::fclose(it->second.file);
  }
  files_.erase(it);
  return {true, 0};
}

// --- Console input ----------------------------------------------------------------

std::optional<std::uint8_t> Dos::FlushKeyboardAndCheck() {
  machine_.Advance(kServiceCallTicks);
  Keyboard& keyboard = machine_.keyboard();
  const std::size_t unread = keyboard.size();
  keyboard.Clear();
  if (unread != 0 && machine_.host() != nullptr) machine_.host()->OnKeysFlushed(machine_, unread);
  const std::optional<Keystroke> k = keyboard.Pop();
  if (!k) return std::nullopt;
  return static_cast<std::uint8_t>(*k & 0xFF);
}

void Dos::BufferedInput(std::span<std::uint8_t> buffer) {
  machine_.Advance(kServiceCallTicks);
  if (buffer.size() < 3 || buffer[0] == 0) return;
  // The capacity counts the closing CR; a buffer shorter than it claims
  // is filled only as far as it goes.
  const std::size_t capacity = std::min<std::size_t>(buffer[0], buffer.size() - 2);
  VideoBios& video = machine_.video_bios();
  std::size_t count = 0;
  for (;;) {
    const std::uint8_t c = static_cast<std::uint8_t>(machine_.bios().ReadKey() & 0xFF);
    if (c == 0x0D) {
      buffer[2 + count] = 0x0D;
      video.Teletype(0x0D, 0x07);
      break;
    }
    if (c == 0x08) {
      if (count > 0) {
        --count;
        video.Teletype(0x08, 0x07);
        video.Teletype(' ', 0x07);
        video.Teletype(0x08, 0x07);
      }
      continue;
    }
    if (c == 0) continue;  // extended keys have no place in a line
    if (count + 1 >= capacity) {
      video.Teletype(0x07, 0x07);
      continue;
    }
    buffer[2 + count++] = c;
    video.Teletype(c, 0x07);
  }
  buffer[1] = static_cast<std::uint8_t>(count);
}

// --- Vectors ---------------------------------------------------------------------

InterruptVector Dos::GetVector(std::uint8_t number) {
  machine_.Advance(kServiceCallTicks);
  return machine_.GetVector(number);
}

void Dos::SetVector(std::uint8_t number, InterruptVector vector) {
  machine_.Advance(kServiceCallTicks);
  machine_.SetVector(number, std::move(vector));
}

// --- Date and time ------------------------------------------------------------------

// The BIOS timer handler only raises a flag at midnight; DOS advances its
// date when it next reads the clock, and clears the flag.
void Dos::AdvanceDateAtMidnight() {
  std::uint8_t& flag = machine_.memory().conventional()[0x400 + bda::kMidnightFlag];
  if (flag == 0) return;
  flag = 0;
  unsigned y = date_.year, m = date_.month, d = date_.day + 1u;
  if (d > DaysInMonth(y, m)) {
    d = 1;
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  if (y > 2099) return;
  date_ = DosDate{static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
}

DosDate Dos::GetDate() {
  machine_.Advance(kServiceCallTicks);
  AdvanceDateAtMidnight();
  return date_;
}

std::uint8_t Dos::SetDate(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
  machine_.Advance(kServiceCallTicks);
  if (!ValidDate(year, month, day)) return 0xFF;
  date_ = DosDate{year, month, day};
  return 0;
}

DosTime Dos::GetTime() {
  machine_.Advance(kServiceCallTicks);
  AdvanceDateAtMidnight();
  const std::uint64_t hundredths = std::uint64_t{machine_.bios().TickCount()} * kHundredthsPerDay / kTicksPerDay;
  return DosTime{static_cast<std::uint8_t>(hundredths / 360000), static_cast<std::uint8_t>(hundredths / 6000 % 60),
                 static_cast<std::uint8_t>(hundredths / 100 % 60), static_cast<std::uint8_t>(hundredths % 100)};
}

std::uint8_t Dos::SetTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second, std::uint8_t hundredths) {
  machine_.Advance(kServiceCallTicks);
  if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return 0xFF;
  // Setting the clock clears the midnight flag; a day it still owed the
  // date is not lost.
  AdvanceDateAtMidnight();
  const std::uint64_t total = ((hour * 60ull + minute) * 60 + second) * 100 + hundredths;
  // Rounded up, so that reading the time back gives what was set, but
  // short of 1800B0h, which the counter never holds.
  const std::uint64_t ticks = (total * kTicksPerDay + kHundredthsPerDay - 1) / kHundredthsPerDay;
  machine_.bios().SetTickCount(static_cast<std::uint32_t>(std::min<std::uint64_t>(ticks, kTicksPerDay - 1)));
  return 0;
}

std::uint8_t Dos::ReleaseTimeSlice() {
  machine_.Advance(kServiceCallTicks);
  machine_.AdvanceToNextEvent();
  return 0;
}

}  // namespace obelisk
