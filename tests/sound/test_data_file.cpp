// The file helpers every sound file goes through.
#include <sys/stat.h>

#include <array>

#include <gtest/gtest.h>

#include "sound/data_file.h"
#include "tests/sound/fixture.h"

namespace obelisk::sound {
namespace {

using testing::IssueDir;

class DataFileTest : public ::testing::Test {
 protected:
  // The ten digits make every read show where the position stood: from position 5 the next four
  // bytes are "5678".
  DataFileTest() : machine(testing::TestConfig(dir.path())) { dir.Write("DATA.BIN", "0123456789"); }

  std::string ReadFour() {
    std::array<std::uint8_t, 4> buffer{};
    // The count returned can be under 4 near the end of the file, or 0 when the file is closed;
    // only that many bytes become the string.
    const std::uint16_t n = ReadDataBlock(machine, file, buffer, 4);
    return std::string(buffer.begin(), buffer.begin() + n);
  }

  IssueDir dir;
  Machine machine;
  DataFile file;
};

TEST_F(DataFileTest, OpenKeepsTheHandleUntilClose) {
  // OpenDataFile returns false on success and true on failure, as the missing-file case shows.
  ASSERT_FALSE(OpenDataFile(machine, file, "data.bin"));  // DOS names ignore case
  EXPECT_TRUE(file.open);
  EXPECT_EQ(file.name, "data.bin");
  EXPECT_EQ(machine.dos().open_files(), 1u);
  EXPECT_EQ(ReadFour(), "0123");
  CloseDataFile(machine, file);
  EXPECT_EQ(machine.dos().open_files(), 0u);
  CloseDataFile(machine, file);  // a second close touches nothing
  // After a close, a read gives no bytes.
  EXPECT_EQ(ReadFour(), "");
}

TEST_F(DataFileTest, MissingOrReadOnlyFilesFailToOpen) {
  EXPECT_TRUE(OpenDataFile(machine, file, "NONE.BIN"));
  ::chmod((dir.path() / "DATA.BIN").c_str(), 0444);
  EXPECT_TRUE(OpenDataFile(machine, file, "DATA.BIN"));
  EXPECT_FALSE(file.open);
  EXPECT_EQ(machine.dos().open_files(), 0u);
}

TEST_F(DataFileTest, SeekOriginsAndShortReads) {
  struct Case {
    std::int32_t offset;
    std::uint8_t origin;
    bool fails;
    std::string next;  // the next four bytes read from there
  };
  // Each case starts from position 2.
  const Case cases[] = {
      {5, kFromStart, false, "5678"},  {3, kFromCurrent, false, "5678"}, {-2, kFromEnd, false, "89"},
      {20, kFromStart, false, ""},     {-1, kFromCurrent, false, "1234"}, {-3, kFromStart, true, "2345"},
      {5, 3, false, "2345"},  // an unknown origin moves nothing and succeeds
  };
  ASSERT_FALSE(OpenDataFile(machine, file, "DATA.BIN"));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << " from " << int{c.origin});
    // Each case seeks back to 2 first so the cases are independent: -1 from the current position
    // lands on 1 and reads "1234", and the failing -3 from the start leaves the position at 2.
    ASSERT_FALSE(SeekDataFile(machine, file, 2, kFromStart));
    EXPECT_EQ(SeekDataFile(machine, file, c.offset, c.origin), c.fails);
    EXPECT_EQ(ReadFour(), c.next);
  }
  CloseDataFile(machine, file);
}

}  // namespace
}  // namespace obelisk::sound
