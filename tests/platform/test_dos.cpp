// DOS files and their error numbers, console input, the DOS clock, the
// keyboard buffer and the real-time clock.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <vector>

#include "helpers.h"

namespace obelisk {
namespace {

namespace fs = std::filesystem;
using testing::KeyHost;
using testing::ScreenText;
using testing::TestConfig;

// Each test gets its own folder, named by process id and test name, holding a Sub directory, a
// mixed-case data file and a read-only LOCKED.CFG. The machine uses that folder as its issue
// directory.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("obelisk-dos-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Sub");
    std::ofstream(dir_ / "Obk-01.Dat") << "index";
    std::ofstream(dir_ / "LOCKED.CFG") << "12345678";
    // With only read bits left, any open or create for writing on LOCKED.CFG is refused.
    fs::permissions(dir_ / "LOCKED.CFG", fs::perms::owner_read | fs::perms::group_read);
    machine_ = std::make_unique<Machine>(TestConfig(dir_));
  }
  // The machine is destroyed before its folder is removed.
  void TearDown() override {
    machine_.reset();
    fs::remove_all(dir_);
  }
  Dos& dos() { return machine_->dos(); }

  fs::path dir_;
  std::unique_ptr<Machine> machine_;
};

// Access 0 is read, 1 write, 2 read-write, and 3 is refused as an invalid access code. Names with
// "..", a slash, a backslash or a drive prefix give path not found, while an empty name gives file
// not found. Opening a directory gives access denied.
TEST_F(DosFiles, OpenErrorNumbers) {
  struct Case {
    const char* name;
    std::uint8_t access;
    std::uint16_t error;
  };
  const std::vector<Case> cases = {
      {"Obk-01.Dat", 0, 0},
      {"OBK-01.DAT", 0, 0},  // names match without regard to case
      {"obk-01.dat", 2, 0},
      {"MISSING.DAT", 0, dos_error::kFileNotFound},
      {"", 0, dos_error::kFileNotFound},
      {"../Obk-01.Dat", 0, dos_error::kPathNotFound},
      {"..", 0, dos_error::kPathNotFound},
      {"Sub/x", 0, dos_error::kPathNotFound},
      {"SUB\\X", 0, dos_error::kPathNotFound},
      {"C:OBK-01.DAT", 0, dos_error::kPathNotFound},
      {"Sub", 0, dos_error::kAccessDenied},  // a directory is no file
      {"LOCKED.CFG", 0, 0},
      {"locked.cfg", 1, dos_error::kAccessDenied},
      {"LOCKED.CFG", 2, dos_error::kAccessDenied},
      {"OBK-01.DAT", 3, dos_error::kInvalidAccessCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " access " + std::to_string(c.access));
    const DosResult<std::uint16_t> r = dos().Open(c.name, c.access);
    EXPECT_EQ(r.error, c.error);
    if (r.ok()) {
      // Each successful case closes its handle before the next one, so the handle is always 5.
      EXPECT_EQ(r.value, 5) << "the first handle after the five standard ones";
      EXPECT_TRUE(dos().Close(r.value).ok());
    }
  }
  // Create refuses a name outside the folder and a read-only file. The last check confirms nothing
  // was written beside the folder.
  EXPECT_EQ(dos().Create("../ESCAPE.CFG").error, dos_error::kPathNotFound);
  EXPECT_EQ(dos().Create("locked.CFG").error, dos_error::kAccessDenied);
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "ESCAPE.CFG"));
}

// With open_read_only_files set, a read-write open of a read-only file succeeds and reads work.
// Writes through that handle are still denied, and so is Create.
TEST_F(DosFiles, AHostThatOnlyReadsOpensReadOnlyFilesForReading) {
  MachineConfig config = TestConfig(dir_);
  config.open_read_only_files = true;
  machine_ = std::make_unique<Machine>(config);
  const DosResult<std::uint16_t> opened = dos().Open("LOCKED.CFG", Dos::kAccessReadWrite);
  ASSERT_TRUE(opened.ok());
  std::uint8_t bytes[8] = {};
  EXPECT_EQ(dos().Read(opened.value, bytes).value, 8);
  EXPECT_EQ(dos().Write(opened.value, std::span<const std::uint8_t>(bytes, 1)).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos().Create("LOCKED.CFG").error, dos_error::kAccessDenied);
}

TEST_F(DosFiles, HandleErrorsAndTheOpenFileLimit) {
  const std::uint16_t read_only = dos().Open("OBK-01.DAT", Dos::kAccessRead).value;
  std::uint8_t byte = 0;
  EXPECT_EQ(dos().Write(read_only, std::span<const std::uint8_t>(&byte, 1)).error, dos_error::kAccessDenied);
  const std::uint16_t write_only = dos().Open("OBK-01.DAT", Dos::kAccessWrite).value;
  EXPECT_EQ(dos().Read(write_only, std::span<std::uint8_t>(&byte, 1)).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos().Read(99, std::span<std::uint8_t>(&byte, 1)).error, dos_error::kInvalidHandle);
  EXPECT_EQ(dos().Seek(99, 0, SeekOrigin::kStart).error, dos_error::kInvalidHandle);
  EXPECT_EQ(dos().Close(99).error, dos_error::kInvalidHandle);

  // The two handles already open count toward kMaxOpenFiles. Handles start at 5, so the last one
  // is 5+kMaxOpenFiles-1. At the limit Create fails too, and a freed handle is handed out again.
  std::vector<std::uint16_t> handles = {read_only, write_only};
  while (handles.size() < Dos::kMaxOpenFiles) handles.push_back(dos().Open("Obk-01.Dat", 0).value);
  EXPECT_EQ(handles.back(), 5 + Dos::kMaxOpenFiles - 1);
  EXPECT_EQ(dos().Open("Obk-01.Dat", 0).error, dos_error::kTooManyOpenFiles);
  EXPECT_EQ(dos().Create("NEW.CFG").error, dos_error::kTooManyOpenFiles);
  EXPECT_TRUE(dos().Close(handles[3]).ok());
  EXPECT_EQ(dos().Open("Obk-01.Dat", 0).value, handles[3]) << "the lowest free handle is reused";
  EXPECT_EQ(dos().Close(handles[3]).error, 0);
  EXPECT_EQ(dos().Close(handles[3]).error, dos_error::kInvalidHandle);
}

TEST_F(DosFiles, CreateWriteSeekRead) {
  const DosResult<std::uint16_t> created = dos().Create("Sound.Cfg");
  ASSERT_TRUE(created.ok());
  const std::uint16_t h = created.value;
  const std::vector<std::uint8_t> config = {1, 0, 0x20, 0x02, 7, 1, 0x22, 0x56};
  // After 8 bytes, a seek to the end gives 8, and -6 from there gives 2. A 16-byte read then
  // returns the 6 bytes left, config[2] (0x20) through config[7] (0x56).
  EXPECT_EQ(dos().Write(h, config).value, 8);
  EXPECT_EQ(dos().Seek(h, 0, SeekOrigin::kEnd).value, 8u);
  EXPECT_EQ(dos().Seek(h, -6, SeekOrigin::kCurrent).value, 2u);
  std::array<std::uint8_t, 16> back{};
  EXPECT_EQ(dos().Read(h, back).value, 6);
  EXPECT_EQ(back[0], 0x20);
  EXPECT_EQ(back[5], 0x56);
  // Past the end is allowed and reads nothing; before the start is not.
  EXPECT_EQ(dos().Seek(h, 100, SeekOrigin::kStart).value, 100u);
  EXPECT_EQ(dos().Read(h, back).value, 0);
  EXPECT_EQ(dos().Seek(h, -1, SeekOrigin::kStart).error, dos_error::kInvalidFunction);
  // The refused seek leaves the position at 100.
  EXPECT_EQ(dos().Seek(h, 0, SeekOrigin::kCurrent).value, 100u);
  // A write of no bytes cuts the file at the position.
  dos().Seek(h, 4, SeekOrigin::kStart);
  EXPECT_TRUE(dos().Write(h, {}).ok());
  EXPECT_TRUE(dos().Close(h).ok());
  EXPECT_EQ(fs::file_size(dir_ / "Sound.Cfg"), 4u);
  // Creating an existing name (any case) empties that file.
  const std::uint16_t again = dos().Create("SOUND.CFG").value;
  dos().Close(again);
  EXPECT_EQ(fs::file_size(dir_ / "Sound.Cfg"), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "SOUND.CFG") && !fs::equivalent(dir_ / "SOUND.CFG", dir_ / "Sound.Cfg"));
}

TEST_F(DosFiles, NamesDifferingOnlyInCaseResolveTheSameWayEveryTime) {
  std::ofstream(dir_ / "Sound.Cfg") << "A";
  std::ofstream(dir_ / "SOUND.CFG") << "B";
  // Reads the first byte of whichever file a name resolves to, closing the handle each time so
  // every call starts fresh.
  auto first_byte = [this](const char* name) {
    const std::uint16_t h = dos().Open(name, 0).value;
    std::uint8_t b = 0;
    dos().Read(h, std::span<std::uint8_t>(&b, 1));
    dos().Close(h);
    return static_cast<char>(b);
  };
  EXPECT_EQ(first_byte("Sound.Cfg"), 'A') << "the exact spelling wins";
  EXPECT_EQ(first_byte("SOUND.CFG"), 'B');
  EXPECT_EQ(first_byte("sound.cfg"), 'B') << "else the first in byte order";
}

// Reads the whole file as bytes.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An issue folder received from someone else may hold links; none takes
// the program outside the issue directory, for reading or for writing.
TEST_F(DosFiles, LinksLeavingTheIssueDirectoryAreNotFollowed) {
  // The links point outside in four ways: an absolute link to a file, a relative link through
  // "..", a dangling link to a file that does not yet exist, and a link to a directory. INSIDE.DAT
  // is a relative link inside the folder.
  const fs::path outside = dir_.string() + "-outside";
  fs::remove_all(outside);
  fs::create_directories(outside);
  std::ofstream(outside / "victim") << "precious";
  fs::create_symlink(outside / "victim", dir_ / "SOUND.CFG");
  fs::create_symlink("../" + outside.filename().string() + "/victim", dir_ / "ESCAPE.DAT");
  fs::create_symlink(outside / "new-file", dir_ / "DANGLE.CFG");
  fs::create_symlink(outside, dir_ / "OUTDIR");
  fs::create_symlink("Obk-01.Dat", dir_ / "INSIDE.DAT");
  for (const char* name : {"SOUND.CFG", "sound.cfg", "ESCAPE.DAT", "DANGLE.CFG", "OUTDIR"}) {
    SCOPED_TRACE(name);
    for (std::uint8_t access : {Dos::kAccessRead, Dos::kAccessWrite, Dos::kAccessReadWrite}) {
      // Every access mode and Create must fail with path not found. If Create ever succeeded, the
      // 8 bytes written would show up in the victim or new-file checks.
      EXPECT_EQ(dos().Open(name, access).error, dos_error::kPathNotFound) << "access " << int{access};
    }
    const DosResult<std::uint16_t> created = dos().Create(name);
    EXPECT_EQ(created.error, dos_error::kPathNotFound);
    if (created.ok()) {
      dos().Write(created.value, std::vector<std::uint8_t>(8, 0));
      dos().Close(created.value);
    }
  }
  // No refused attempt may leave a handle open.
  EXPECT_EQ(dos().open_files(), 0u);
  EXPECT_EQ(Contents(outside / "victim"), "precious");
  EXPECT_FALSE(fs::exists(outside / "new-file"));

  // A link that stays inside is followed both ways, and stays a link.
  const DosResult<std::uint16_t> read = dos().Open("INSIDE.DAT", Dos::kAccessRead);
  ASSERT_TRUE(read.ok());
  dos().Close(read.value);
  const DosResult<std::uint16_t> created = dos().Create("INSIDE.DAT");
  ASSERT_TRUE(created.ok());
  dos().Write(created.value, std::vector<std::uint8_t>{'n', 'e', 'w'});
  dos().Close(created.value);
  EXPECT_EQ(Contents(dir_ / "Obk-01.Dat"), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "INSIDE.DAT"));
  fs::remove_all(outside);
}

// A full disk while SOUND.CFG is rewritten (a file-size limit of 0 makes
// every write fail as it would there): the old file stays byte for byte,
// and no temporary file is left beside it.
TEST_F(DosFiles, AWriteThatFailsKeepsTheOldFile) {
  std::ofstream(dir_ / "SOUND.CFG") << "OLDBYTES";
  // Counts the folder's entries so the test can show afterwards that no extra file was left
  // behind.
  const auto before = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  // SIGXFSZ is ignored so that going over the 0 file-size limit makes a write fail instead of
  // killing the test process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = limit;
  full.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  const DosResult<std::uint16_t> created = dos().Create("SOUND.CFG");
  DosResult<std::uint16_t> written;
  if (created.ok()) {
    written = dos().Write(created.value, std::vector<std::uint8_t>{1, 0, 0x20, 0x02, 7, 1, 0x22, 0x56});
    dos().Close(created.value);
  }
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(created.ok());
  EXPECT_LT(written.value, 8) << "the count tells the program the write fell short";
  EXPECT_EQ(Contents(dir_ / "SOUND.CFG"), "OLDBYTES");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), before);

  // With room again the same steps replace it.
  const std::uint16_t again = dos().Create("SOUND.CFG").value;
  dos().Write(again, std::vector<std::uint8_t>{'N', 'E', 'W'});
  dos().Close(again);
  EXPECT_EQ(Contents(dir_ / "SOUND.CFG"), "NEW");
}

// The buffer holds 15 keystrokes, and the 16th is refused with false. PeekKey leaves the oldest
// key in place, while ReadKey removes it.
TEST(Keyboard, BufferHoldsFifteenKeystrokesAndDropsTheSixteenth) {
  Machine m(TestConfig());
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(m.bios().PressKey(static_cast<Keystroke>(0x1E61 + i)));
  EXPECT_FALSE(m.bios().PressKey(keys::kEnter));
  EXPECT_EQ(m.keyboard().size(), 15u);
  EXPECT_EQ(m.bios().PeekKey(), Keystroke{0x1E61});
  EXPECT_EQ(m.bios().ReadKey(), Keystroke{0x1E61});
  EXPECT_EQ(m.keyboard().size(), 14u);
}

// A keystroke carries the scan code in its high byte and the character in its low byte, as 0x1E61
// is scan 1Eh with 'a'. Unknown names yield no key. ForCharacter has a key for each printable
// character from 0x20 to 0x7E but none for tab.
TEST(Keyboard, ScanCodesForCharactersAndNames) {
  const std::vector<std::pair<std::string, Keystroke>> cases = {
      {"a", 0x1E61}, {"A", 0x1E41}, {"[", 0x1A5B}, {"]", 0x1B5D}, {" ", 0x3920}, {"1", 0x0231},
      {"!", 0x0221}, {"z", 0x2C7A}, {"?", 0x353F}, {"`", 0x2960}, {"\\", 0x2B5C}, {"p", 0x1970},
      {"Enter", keys::kEnter}, {"Esc", keys::kEsc}, {"Space", keys::kSpace}, {"PgDn", keys::kPgDn},
      {"F1", keys::kF1}, {"Backspace", keys::kBackspace}};
  for (const auto& [name, k] : cases) EXPECT_EQ(keys::ForName(name), k) << name;
  EXPECT_FALSE(keys::ForName("F13"));
  EXPECT_FALSE(keys::ForName(""));
  EXPECT_FALSE(keys::ForCharacter('\t'));
  for (char c = 0x20; c < 0x7F; ++c) EXPECT_TRUE(keys::ForCharacter(c)) << c;
}

// It returns false because no key is waiting once the buffer is emptied.
TEST(DosConsole, FlushEmptiesTheBuffer) {
  Machine m(TestConfig());
  m.bios().PressKey(keys::kEnter);
  m.bios().PressKey(keys::kEsc);
  EXPECT_FALSE(m.dos().FlushKeyboardAndCheck());
  EXPECT_TRUE(m.keyboard().empty());
}

// Byte 0 holds the capacity and byte 1 receives the count. The line starts at byte 2 and ends with
// 0x0D. A capacity of 4 keeps 3 characters plus that CR and refuses further keys. The 0xEE filler
// shows which bytes were written.
TEST(DosConsole, BufferedInputEchoesErasesAndRefusesBeyondCapacity) {
  struct Case {
    const char* name;
    std::vector<Keystroke> keys;
    std::uint8_t capacity;
    std::string line;
    std::string screen;
  };
  const Case cases[] = {
      {"plain line", {0x1E61, 0x3062, keys::kEnter}, 10, "ab", "ab  "},
      {"backspace erases", {0x1E61, 0x3062, keys::kBackspace, 0x2E63, keys::kEnter}, 10, "ac", "ac  "},
      {"backspace at the start does nothing", {keys::kBackspace, 0x1E61, keys::kEnter}, 10, "a", "a   "},
      {"capacity 4 keeps 3 characters", {0x0231, 0x0332, 0x0433, 0x0534, 0x0635, keys::kEnter}, 4, "123", "123 "},
      {"extended keys are ignored", {keys::kUp, 0x1E61, keys::kEnter}, 10, "a", "a   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(TestConfig());
    KeyHost host;
    for (Keystroke k : c.keys) host.Type(k);
    m.SetHost(&host);
    std::vector<std::uint8_t> buffer(12, 0xEE);
    buffer[0] = c.capacity;
    m.dos().BufferedInput(buffer);
    ASSERT_EQ(buffer[1], c.line.size());
    EXPECT_EQ(std::string(buffer.begin() + 2, buffer.begin() + 2 + buffer[1]), c.line);
    EXPECT_EQ(buffer[2 + buffer[1]], 0x0D);
    EXPECT_EQ(ScreenText(m, 1, 1, 4), c.screen);
    EXPECT_EQ(m.video_bios().GetCursor(0).column, 0) << "the closing CR returns the cursor";
  }
}

// A valid SetDate returns 0, and an invalid one returns 0xFF. 2001 is not a leap year, and years
// before 1980 or after 2099 are refused.
TEST(DosClock, DateAndTimeCalls) {
  Machine m(TestConfig());
  const DosDate boot = m.dos().GetDate();
  EXPECT_EQ(boot.year, 2026);
  EXPECT_EQ(boot.month, 3);
  EXPECT_EQ(boot.day, 14);
  EXPECT_EQ(m.dos().SetDate(2000, 2, 29), 0);
  EXPECT_EQ(m.dos().SetDate(2001, 2, 29), 0xFF);
  EXPECT_EQ(m.dos().SetDate(1979, 12, 31), 0xFF);
  EXPECT_EQ(m.dos().SetDate(2100, 1, 1), 0xFF);
  EXPECT_EQ(m.dos().GetDate().year, 2000);

  EXPECT_EQ(m.dos().SetTime(23, 59, 59, 99), 0);
  const DosTime t = m.dos().GetTime();
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
  EXPECT_GE(t.hundredths, 94);  // one tick is 5.5 hundredths
  EXPECT_EQ(m.dos().SetTime(24, 0, 0, 0), 0xFF);
  EXPECT_EQ(m.dos().SetTime(12, 60, 0, 0), 0xFF);
  // The time runs on with the tick counter; across midnight the date follows.
  m.Advance(2 * Ticks{kTimerInputHz});
  EXPECT_EQ(m.dos().GetTime().hour, 0);
  EXPECT_EQ(m.dos().GetDate().month, 3);
  EXPECT_EQ(m.dos().GetDate().day, 1);
}

// ReleaseTimeSlice returns 0 and moves virtual time on to the next scheduled event, the end of the
// first retrace.
TEST(DosMultiplex, TimeSliceReleaseSleepsToTheNextEvent) {
  Machine m(TestConfig());
  const Ticks first_event = DisplayTiming::RetraceEnd(0);  // the host's frame hand-over
  EXPECT_EQ(m.dos().ReleaseTimeSlice(), 0);
  EXPECT_EQ(m.Now(), first_event);
}

// An index written to port 70h picks the register, and port 71h reads it in BCD, so 58 seconds
// reads as 0x58.
TEST(Cmos, RegistersReadAsBcdFromTheVirtualClock) {
  MachineConfig config = TestConfig();
  config.boot_time = CivilTime{1999, 12, 31, 23, 59, 58};
  Machine m(config);
  auto reg = [&m](std::uint8_t index) {
    m.Out(0x70, index);
    return m.In(0x71);
  };
  EXPECT_EQ(reg(0x00), 0x58);
  EXPECT_EQ(reg(0x04), 0x23);
  m.Advance(3 * Ticks{kTimerInputHz});
  // Three seconds after 1999-12-31 23:59:58 it is 2000-01-01 00:00:01: year 00, century 0x20 in
  // register 32h. Index 86h is register 6 with bit 7 set.
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> expected = {
      {0x00, 0x01}, {0x02, 0x00}, {0x04, 0x00}, {0x07, 0x01}, {0x08, 0x01}, {0x09, 0x00}, {0x32, 0x20}, {0x86, 0x07}};  // 86h: NMI masked, day of week (Saturday)
  for (const auto& [index, value] : expected) EXPECT_EQ(reg(index), value) << int(index);
  m.Out(0x70, 0x00);
  // A write to the seconds register changes nothing, so it still reads 01.
  m.Out(0x71, 0x30);  // the small PC never sets its clock
  EXPECT_EQ(reg(0x00), 0x01);
}

}  // namespace
}  // namespace obelisk
