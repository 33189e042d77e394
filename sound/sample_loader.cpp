// The WAV sample loader: only the canonical 44-byte header of an 8-bit mono
// PCM file, with the "data" chunk right after a 16-byte "fmt " chunk.
#include <array>

#include "platform/machine.h"
#include "sound/loader.h"

namespace obelisk::sound {
namespace {

constexpr std::array<std::uint8_t, 4> kRiffId = {'R', 'I', 'F', 'F'};
constexpr std::array<std::uint8_t, 4> kWaveId = {'W', 'A', 'V', 'E'};
constexpr std::array<std::uint8_t, 4> kFormatId = {'f', 'm', 't', ' '};
constexpr std::array<std::uint8_t, 4> kDataId = {'d', 'a', 't', 'a'};
constexpr std::uint16_t kPcmTag = 1;
constexpr std::uint16_t kMono = 1;
constexpr std::uint16_t kEightBits = 8;
constexpr std::uint8_t kFullVolume = 64;

struct WaveHeader {
  std::array<std::uint8_t, 4> riff_id;
  Le32 riff_size;  // not read
  std::array<std::uint8_t, 4> wave_id;
  std::array<std::uint8_t, 4> format_id;
  Le32 format_size;  // not read: the layout below is the 16-byte one
  Le16 format_tag;
  Le16 channels;
  Le32 sample_rate_hz;
  Le32 bytes_per_second;  // not read
  Le16 block_align;       // not read
  Le16 bits_per_sample;
  std::array<std::uint8_t, 4> data_id;
  Le32 data_bytes;

  std::span<std::uint8_t, 44> bytes() { return std::span<std::uint8_t, 44>(reinterpret_cast<std::uint8_t*>(this), 44); }
};
static_assert(sizeof(WaveHeader) == 44);
static_assert(offsetof(WaveHeader, sample_rate_hz) == 24);
static_assert(offsetof(WaveHeader, bits_per_sample) == 34);
static_assert(offsetof(WaveHeader, data_id) == 36);

bool Accepted(const WaveHeader& header) {
  // The rate must give PlaySample a period it can hold, 1 to 65535: that
  // also keeps a rate of 0 from the division.
  const std::uint32_t rate = header.sample_rate_hz;
  return header.riff_id == kRiffId && header.wave_id == kWaveId && header.format_id == kFormatId &&
         header.data_id == kDataId && header.format_tag == kPcmTag && header.channels == kMono &&
         header.bits_per_sample == kEightBits && rate >= Loader::kMinSampleRateHz &&
         rate <= Loader::kMaxSampleRateHz;
}

}  // namespace

SampleRecord* Loader::LoadSample(std::string_view name, std::int32_t offset) {
  Heap& heap = machine_.runtime().heap();
  SampleRecord* sample = MakeRecord<SampleRecord>(heap);
  if (sample == nullptr) return Fail(kNoSystemMemory);

  DataFile file;
  if (OpenDataFile(machine_, file, name)) {
    FreeRecord(heap, sample);
    return Fail(kFileNotFound);
  }
  auto fail = [&](std::uint16_t code) {
    FreeRecord(heap, sample);
    CloseDataFile(machine_, file);
    return Fail(code);
  };

  if (SeekDataFile(machine_, file, offset, kFromStart)) return fail(kFileDamaged);
  WaveHeader header{};
  if (ReadDataBlock(machine_, file, header.bytes(), sizeof header) != sizeof header) return fail(kFileDamaged);
  if (!Accepted(header)) return fail(kInvalidFormat);

  // Not looped, unsigned data (UploadSample makes it signed), not delta-coded.
  const std::uint32_t rate = header.sample_rate_hz;
  sample->flags = 0;
  sample->volume = kFullVolume;
  sample->length = header.data_bytes;
  sample->base_rate_hz = static_cast<std::uint16_t>(rate);
  // PlaySample sounds a period P at 3579364 / P Hz: this one is the file's
  // own rate.
  sample->period = static_cast<std::uint16_t>(SoundKit::kPeriodClockHz / rate);

  // A data chunk of 0 bytes asks for a 0-byte block, which the heap never
  // gives: code 1, as a sample too large for its block.
  if (!ReadAndUploadData(file, *sample)) {
    FreeRecord(heap, sample);
    CloseDataFile(machine_, file);
    return nullptr;
  }
  CloseDataFile(machine_, file);
  return sample;
}

}  // namespace obelisk::sound
