// The module image the kit hands to libopenmpt: the fields libopenmpt reads
// otherwise than the magazine's format, and what libopenmpt makes of it.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cstring>
#include <string>

#include "tests/kit/kit_fixture.h"

namespace obelisk {
namespace {

using kit_testing::Event;
using kit_testing::TestModule;

struct Chunk {
  std::string id;
  std::size_t data;  // offset of the chunk's data in the image
  std::uint32_t size;
};

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

std::vector<Chunk> Chunks(const std::vector<std::uint8_t>& image) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 12; at + 8 <= image.size();) {
    const std::uint32_t size = Le(image, at + 4, 4);
    chunks.push_back({std::string(image.begin() + static_cast<std::ptrdiff_t>(at),
                                  image.begin() + static_cast<std::ptrdiff_t>(at) + 4),
                      at + 8, size});
    at += 8 + size;
  }
  return chunks;
}

// A song whose header carries what the magazine's format leaves unread
// in the places libopenmpt does read.
TestModule Song() {
  TestModule m(4, 6, 125);
  m.record.song.amplification = 100;
  m.record.song.unread_28[6] = 5;  // song bytes 34-35: libopenmpt's restart position
  m.record.song.unread_44 = 0;     // libopenmpt's global volume
  m.record.song.balance = {0, 32, 96, 128, 164};
  // Delta-coded unsigned data with the loop flag: 80h, +1, +1, -2.
  m.AddInstrument({0x80, 0x01, 0x01, 0xFE}, 48, SampleRecord::kLooped | SampleRecord::kDelta, 11025);
  m.record.instruments[0]->loop_start = 1;
  m.record.instruments[0]->loop_end = 9;  // past the data: cut to its end
  m.AddPattern({{{0, 49, 1, {}, {}}}});
  m.AddPattern({{{1, 49, 1, {}, {}}}});
  return m;
}

TEST(KitImage, RewritesTheFieldsLibopenmptReadsOtherwise) {
  TestModule m = Song();
  m.SetOrders({0, 0x81, 1});
  m.record.song.song_length = 0x0203;  // the kit counts the low byte
  const std::vector<std::uint8_t> image = BuildModuleImage(m.record);

  ASSERT_EQ(std::memcmp(image.data(), "RIFF", 4), 0);
  EXPECT_EQ(Le(image, 4, 4), image.size() - 8);
  EXPECT_EQ(std::memcmp(image.data() + 8, "DSMF", 4), 0);
  const std::vector<Chunk> chunks = Chunks(image);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].id, "SONG");
  EXPECT_EQ(chunks[1].id, "INST");
  EXPECT_EQ(chunks[2].id, "PATT");

  const std::size_t song = chunks[0].data;
  EXPECT_EQ(chunks[0].size, 192u);
  EXPECT_EQ(Le(image, song + 34, 2), 0u) << "restart from the first order";
  EXPECT_EQ(Le(image, song + 36, 2), 3u);
  EXPECT_EQ(Le(image, song + 38, 2), 1u);
  EXPECT_EQ(Le(image, song + 40, 2), 2u);
  EXPECT_EQ(Le(image, song + 42, 2), 4u);
  EXPECT_EQ(image[song + 44], 64) << "global volume at the top";
  EXPECT_EQ(image[song + 45], kImagePreamp) << "the amplification acts in the kit's mix";
  EXPECT_EQ(image[song + 46], 6);
  EXPECT_EQ(image[song + 47], 125);
  EXPECT_EQ(image[song + 48 + 4], 164);
  EXPECT_EQ(image[song + 64], 0);
  EXPECT_EQ(image[song + 65], 0xFE) << "an order with the top bit set is passed over";
  EXPECT_EQ(image[song + 66], 1);

  const std::size_t inst = chunks[1].data;
  EXPECT_EQ(chunks[1].size, 64u + 4u);
  EXPECT_EQ(Le(image, inst + 13, 2), 0x03u) << "signed 8-bit, looped; no 16-bit or delta flag";
  EXPECT_EQ(image[inst + 15], 48);
  EXPECT_EQ(Le(image, inst + 16, 4), 4u);
  EXPECT_EQ(Le(image, inst + 20, 4), 1u);
  EXPECT_EQ(Le(image, inst + 24, 4), 4u);
  EXPECT_EQ(Le(image, inst + 32, 4), 11025u) << "the period word is 0, so one 32-bit rate";
  // 80h, 81h, 82h, 80h after the deltas; signed after that.
  const auto data = image.begin() + static_cast<std::ptrdiff_t>(inst + 64);
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + 4), (std::vector<std::uint8_t>{0x00, 0x01, 0x02, 0x00}));
}

TEST(KitImage, EmptySlotsKeepTheNumbering) {
  TestModule m = Song();
  m.AddInstrument({1, 2, 3}, 64);
  m.record.instruments[2] = m.record.instruments[1];
  m.record.instruments[1] = nullptr;
  m.record.patterns[3] = m.record.patterns[1];
  m.record.patterns[1] = nullptr;
  m.SetOrders({0});
  const std::vector<Chunk> chunks = Chunks(BuildModuleImage(m.record));
  std::vector<std::string> ids;
  for (const Chunk& c : chunks) ids.push_back(c.id + ":" + std::to_string(c.size));
  EXPECT_EQ(ids, (std::vector<std::string>{"SONG:192", "INST:68", "INST:64", "INST:67", "PATT:" + std::to_string(
                                               m.record.patterns[0][0]),
                                           "PATT:2", "PATT:2", "PATT:" + std::to_string(m.record.patterns[3][0])}));
}

// What libopenmpt makes of the image: all the tracks, instruments and
// patterns, and every order played (an FFh there would end the song).
TEST(KitImage, LibopenmptPlaysEveryOrder) {
  TestModule m = Song();
  m.SetOrders({0, 0xFF, 1, 0x80});
  const std::vector<std::uint8_t> image = BuildModuleImage(m.record);
  openmpt_module* mod = openmpt_module_create_from_memory2(image.data(), image.size(), openmpt_log_func_silent,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(openmpt_module_get_num_channels(mod), 4);
  EXPECT_EQ(openmpt_module_get_num_samples(mod), 1);
  EXPECT_EQ(openmpt_module_get_num_patterns(mod), 2);
  // Two patterns of 64 rows, 6 ticks of 20 ms each.
  EXPECT_NEAR(openmpt_module_get_duration_seconds(mod), 2 * 64 * 6 * 0.02, 1e-6);
  openmpt_module_destroy(mod);
}

}  // namespace
}  // namespace obelisk
