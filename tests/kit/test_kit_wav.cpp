// The WAV writer opened before the format is known, as --audio-out opens
// it: header fields, the first format kept, padding.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/audio_wav.h"

namespace obelisk {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
                                    static_cast<std::uint8_t>(b[at + 2]) << 16 |
                                    static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}

std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

TEST(WavWriter, KeepsTheFirstFormatAndPadsTheData) {
  const std::string path = std::string(OBELISK_TEST_OUTPUT_DIR) + "/card.wav";
  WavWriter wav;
  ASSERT_TRUE(wav.Open(path, nullptr));
  AudioRing ring(64);
  const std::uint8_t none[] = {1, 2};
  ring.Write(none);
  wav.Drain(ring, AudioFormat{});  // a card not started: nothing kept
  const std::uint8_t samples[] = {0x80, 0x90, 0x70};
  ring.Write(samples);
  wav.Drain(ring, AudioFormat{11025, 1, 8});
  const std::uint8_t other[] = {9, 9, 9, 9};
  ring.Write(other);
  wav.Drain(ring, AudioFormat{44100, 2, 16});  // another card later: left out
  ASSERT_TRUE(wav.Close(nullptr));

  const std::string b = ReadAll(path);
  ASSERT_EQ(b.size(), 44u + 4u);  // three samples and a pad byte
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(b, 4), 40u);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le16(b, 20), 1);       // PCM
  EXPECT_EQ(Le16(b, 22), 1);       // mono
  EXPECT_EQ(Le32(b, 24), 11025u);  // rate
  EXPECT_EQ(Le32(b, 28), 11025u);  // bytes a second
  EXPECT_EQ(Le16(b, 34), 8);       // bits
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(Le32(b, 40), 3u);
  EXPECT_EQ(b.substr(44, 3), "\x80\x90\x70");
}

TEST(WavWriter, NoSoundIsAnEmptyButValidFile) {
  const std::string path = std::string(OBELISK_TEST_OUTPUT_DIR) + "/silent.wav";
  WavWriter wav;
  ASSERT_TRUE(wav.Open(path, nullptr));
  ASSERT_TRUE(wav.Close(nullptr));
  const std::string b = ReadAll(path);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(Le32(b, 4), 36u);
  EXPECT_EQ(Le32(b, 40), 0u);
  EXPECT_NE(Le32(b, 24), 0u);

  std::string error;
  EXPECT_FALSE(WavWriter().Open("/nonexistent-dir/x.wav", &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
}

// Opened with its format, as the player opens it: sound in any other
// format, or in none, is left out as well.
TEST(WavWriter, AFormatGivenAtOpenIsTheFiles) {
  const std::string path = std::string(OBELISK_TEST_OUTPUT_DIR) + "/given.wav";
  WavWriter wav;
  ASSERT_TRUE(wav.Open(path, AudioFormat{8000, 2, 16}, nullptr));
  const std::uint8_t samples[] = {1, 2, 3, 4};
  wav.Write(samples, AudioFormat{});
  wav.Write(samples, AudioFormat{8000, 1, 16});
  wav.Write(samples, AudioFormat{8000, 2, 16});
  wav.Write(samples);
  EXPECT_EQ(wav.data_bytes(), 8u);
  ASSERT_TRUE(wav.Close(nullptr));
  const std::string b = ReadAll(path);
  ASSERT_EQ(b.size(), 44u + 8u);
  EXPECT_EQ(Le16(b, 22), 2);
  EXPECT_EQ(Le32(b, 24), 8000u);
  EXPECT_EQ(Le32(b, 28), 32000u);
  EXPECT_EQ(Le16(b, 32), 4);
  EXPECT_EQ(Le16(b, 34), 16);
  EXPECT_EQ(b.substr(44), std::string("\x01\x02\x03\x04\x01\x02\x03\x04", 8));
}

}  // namespace
}  // namespace obelisk
