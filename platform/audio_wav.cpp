// The WAV writer.
#include "platform/audio_wav.h"

#include <algorithm>
#include <array>

namespace obelisk {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// RIFF sizes are 32-bit: the data stops growing where they would overflow.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFEu - (kHeaderBytes - 8);
// The header of a file no sound came to: any valid format does, as there
// are no samples to read in it.
constexpr AudioFormat kSilentFormat{22050, 1, 8};

bool IsPcm(const AudioFormat& format) {
  return format.rate_hz != 0 && (format.channels == 1 || format.channels == 2) &&
         (format.bits == 8 || format.bits == 16);
}

void Put16(std::array<std::uint8_t, kHeaderBytes>& h, std::size_t at, std::uint16_t v) {
  h[at] = static_cast<std::uint8_t>(v & 0xFF);
  h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::array<std::uint8_t, kHeaderBytes>& h, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// The RIFF size counts the pad byte of an odd data chunk; the data size
// does not.
std::array<std::uint8_t, kHeaderBytes> Header(const AudioFormat& format, std::uint32_t data_bytes) {
  std::array<std::uint8_t, kHeaderBytes> h{};
  const auto id = [&h](std::size_t at, const char* text) {
    for (std::size_t i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(text[i]);
  };
  id(0, "RIFF");
  Put32(h, 4, data_bytes + data_bytes % 2 + kHeaderBytes - 8);
  id(8, "WAVE");
  id(12, "fmt ");
  Put32(h, 16, 16);
  Put16(h, 20, 1);  // PCM
  Put16(h, 22, format.channels);
  Put32(h, 24, format.rate_hz);
  Put32(h, 28, format.rate_hz * format.frame_bytes());
  Put16(h, 32, static_cast<std::uint16_t>(format.frame_bytes()));
  Put16(h, 34, format.bits);
  id(36, "data");
  Put32(h, 40, data_bytes);
  return h;
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::filesystem::path& path, const AudioFormat& format, std::string* error) {
  Close();
  if (!IsPcm(format)) {
    if (error) *error = "cannot write " + path.string() + ": not a PCM format";
    return false;
  }
  return Start(path, format, error);
}

bool WavWriter::Open(const std::filesystem::path& path, std::string* error) {
  Close();
  return Start(path, AudioFormat{}, error);
}

bool WavWriter::Start(const std::filesystem::path& path, const AudioFormat& format, std::string* error) {
  if (!file_.Open(path, error)) return false;
  format_ = format;
  data_bytes_ = 0;
  if (file_.Write(Header(IsPcm(format_) ? format_ : kSilentFormat, 0))) return true;
  file_.Commit(error);  // says why, and takes the temporary file away
  return false;
}

void WavWriter::Write(std::span<const std::uint8_t> bytes) { Write(bytes, format_); }

void WavWriter::Write(std::span<const std::uint8_t> bytes, const AudioFormat& format) {
  if (!file_.is_open() || !IsPcm(format)) return;
  if (!IsPcm(format_)) format_ = format;
  if (!(format == format_)) return;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), kMaxDataBytes - data_bytes_));
  file_.Write(bytes.first(count));
  data_bytes_ += count;
}

void WavWriter::Drain(AudioRing& ring) { Drain(ring, format_); }

void WavWriter::Drain(AudioRing& ring, const AudioFormat& format) {
  std::array<std::uint8_t, 8192> buffer;
  while (const std::size_t count = ring.Read(buffer)) Write(std::span<const std::uint8_t>(buffer.data(), count), format);
}

bool WavWriter::Close(std::string* error) {
  if (!file_.is_open()) return true;
  // An odd number of data bytes gets the pad byte RIFF chunks need.
  if (data_bytes_ % 2) file_.Write(std::array<std::uint8_t, 1>{0});
  if (std::fseek(file_.file(), 0, SEEK_SET) != 0) file_.Fail();
  file_.Write(Header(IsPcm(format_) ? format_ : kSilentFormat, static_cast<std::uint32_t>(data_bytes_)));
  return file_.Commit(error);
}

}  // namespace obelisk
