// RIFF WAVE output of the card's samples.
#include "frontends/headless/wav_writer.h"

#include <array>
#include <limits>
#include <vector>

namespace obelisk::headless {
namespace {

// Twelve bytes of RIFF header, 24 of the fmt chunk and 8 of the data chunk's header; Open writes
// it with zero sizes and Close writes it again over the same bytes with the real ones.
constexpr std::uint32_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit; samples past that are not kept.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - kHeaderBytes;

// Little-endian, low byte first; bits of `v` above the low 16 are dropped.
void Put16(std::array<std::uint8_t, kHeaderBytes>& h, std::size_t at, std::uint32_t v) {
  h[at] = static_cast<std::uint8_t>(v);
  h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Two 16-bit halves, low half first, which gives the 32-bit little-endian order RIFF uses.
void Put32(std::array<std::uint8_t, kHeaderBytes>& h, std::size_t at, std::uint32_t v) {
  Put16(h, at, v & 0xFFFF);
  Put16(h, at + 2, v >> 16);
}

}  // namespace

// The placeholder header makes the samples start at byte 44; Close seeks back to overwrite it.
bool WavWriter::Open(const std::string& path, std::string* error) {
  if (!out_.Open(path, error)) return false;
  WriteHeader();
  return true;
}

// Empties the ring in 16 KiB pieces until a read returns nothing, all tagged with the same format.
void WavWriter::Drain(AudioRing& ring, const AudioFormat& format) {
  if (!out_.is_open()) return;
  std::vector<std::uint8_t> chunk(16384);
  for (;;) {
    const std::size_t got = ring.Read(chunk);
    if (got == 0) return;
    Write(std::span<const std::uint8_t>(chunk.data(), got), format);
  }
}

void WavWriter::Write(std::span<const std::uint8_t> bytes, const AudioFormat& format) {
  if (!out_.is_open()) return;
  // A format with no rate or no frame size is ignored and does not become the file's format.
  if (format.rate_hz == 0 || format.frame_bytes() == 0) return;
  if (!have_format_) {
    format_ = format;
    have_format_ = true;
  }
  if (!(format == format_)) return;
  // `keep` never exceeds `room`, so `data_bytes_` stays at or below kMaxDataBytes and this
  // subtraction cannot wrap.
  const std::uint64_t room = kMaxDataBytes - data_bytes_;
  const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), room));
  out_.Write(bytes.first(keep));
  data_bytes_ += keep;
}

bool WavWriter::Close(std::string* error) {
  if (!out_.is_open()) return true;
  // A RIFF chunk is padded to an even size.
  if (data_bytes_ % 2 == 1) out_.Write(std::array<std::uint8_t, 1>{0});
  // A failed seek marks the output failed, so Commit returns false instead of leaving the
  // placeholder sizes.
  if (std::fseek(out_.file(), 0, SEEK_SET) != 0) out_.Fail();
  WriteHeader();
  return out_.Commit(error);
}

void WavWriter::WriteHeader() {
  const AudioFormat f = have_format_ ? format_ : AudioFormat{22050, 1, 8};
  const auto data = static_cast<std::uint32_t>(data_bytes_);
  std::array<std::uint8_t, kHeaderBytes> h{};
  const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
  const std::size_t tag_at[] = {0, 8, 12, 36};
  for (int i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j) h[tag_at[i] + j] = static_cast<std::uint8_t>(tags[i][j]);
  // Everything after the first 8 bytes, pad byte included: 1001 data bytes give 36 + 1001 + 1 =
  // 1038.
  Put32(h, 4, kHeaderBytes - 8 + data + (data % 2));
  Put32(h, 16, 16);  // the fmt chunk's size
  Put16(h, 20, 1);   // PCM
  Put16(h, 22, f.channels);
  Put32(h, 24, f.rate_hz);
  Put32(h, 28, f.rate_hz * f.frame_bytes());
  Put16(h, 32, f.frame_bytes());
  Put16(h, 34, f.bits);
  // The data size leaves out the pad byte.
  Put32(h, 40, data);
  out_.Write(h);
}

}  // namespace obelisk::headless
