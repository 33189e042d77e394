// The module loader: a RIFF container of form "DSMF" whose chunks are read
// back to back ("SONG", "INST", "PATT"; any other ID is skipped).
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/machine.h"
#include "sound/loader.h"

namespace obelisk::sound {
namespace {

constexpr std::array<std::uint8_t, 4> kRiffId = {'R', 'I', 'F', 'F'};
constexpr std::array<std::uint8_t, 4> kFormId = {'D', 'S', 'M', 'F'};
constexpr std::array<std::uint8_t, 4> kSongId = {'S', 'O', 'N', 'G'};
constexpr std::array<std::uint8_t, 4> kInstrumentId = {'I', 'N', 'S', 'T'};
constexpr std::array<std::uint8_t, 4> kPatternId = {'P', 'A', 'T', 'T'};

// The farthest a seek from the current position reaches forward.
constexpr std::uint32_t kMaxSkipBytes = 0x7FFFFFFF;

// The first 12 bytes of the file: "RIFF", the size of everything after the
// size field, the form type.
struct RiffHeader {
  std::array<std::uint8_t, 4> id;
  Le32 size;
  std::array<std::uint8_t, 4> form;
};
static_assert(sizeof(RiffHeader) == 12);

// Chunks are not padded to even sizes: the next header follows the last
// data byte directly.
struct ChunkHeader {
  std::array<std::uint8_t, 4> id;
  Le32 size;
};
static_assert(sizeof(ChunkHeader) == 8);

template <typename Record>
std::span<std::uint8_t, sizeof(Record)> BytesOf(Record& record) {
  return std::span<std::uint8_t, sizeof(Record)>(reinterpret_cast<std::uint8_t*>(&record), sizeof(Record));
}

std::uint16_t PatternBytes(const std::uint8_t* pattern) {
  return static_cast<std::uint16_t>(pattern[0] | pattern[1] << 8);
}

}  // namespace

std::string_view LoadErrorMessage(std::uint16_t code) {
  switch (code) {
    case kNoSystemMemory: return "Not enough system memory.";
    case kNoCardMemory: return "Not enough card memory.";
    case kFileNotFound: return "File not found.";
    case kInvalidFormat: return "Invalid file format.";
    case kFileDamaged: return "File damaged.";
    default: return {};
  }
}

ModuleRecord* Loader::LoadModule(std::string_view name, std::int32_t offset) {
  ModuleRecord* module = MakeRecord<ModuleRecord>(machine_.runtime().heap());
  if (module == nullptr) return Fail(kNoSystemMemory);
  std::size_t next_instrument = 0;  // slot 1
  std::size_t next_pattern = 0;

  DataFile file;
  if (OpenDataFile(machine_, file, name)) {
    FreeModule(module);
    return Fail(kFileNotFound);
  }
  auto fail = [&](std::uint16_t code) {
    FreeModule(module);
    CloseDataFile(machine_, file);
    return Fail(code);
  };

  if (SeekDataFile(machine_, file, offset, kFromStart)) return fail(kFileDamaged);
  RiffHeader riff{};
  if (ReadDataBlock(machine_, file, BytesOf(riff), sizeof riff) != sizeof riff) return fail(kFileDamaged);
  if (riff.id != kRiffId || riff.form != kFormId) return fail(kInvalidFormat);

  // What the RIFF size still promises, counted down by each chunk's header
  // and declared size. It has to come out at exactly 0; a size that
  // disagrees with the chunks makes the loop read on into a short read.
  std::uint32_t remaining = riff.size - 4u;
  while (remaining != 0) {
    ChunkHeader chunk{};
    if (ReadDataBlock(machine_, file, BytesOf(chunk), sizeof chunk) != sizeof chunk) {
      return fail(kFileDamaged);
    }
    const std::uint32_t size = chunk.size;
    remaining -= size + 8u;

    if (chunk.id == kSongId) {
      // The song header is the record's first 192 bytes: a longer chunk
      // cannot be taken in.
      if (size > kMaxSongBytes) return fail(kInvalidFormat);
      const auto count = static_cast<std::uint16_t>(size);
      if (ReadDataBlock(machine_, file, module->song.bytes(), count) != size) return fail(kFileDamaged);
    } else if (chunk.id == kInstrumentId) {
      if (next_instrument == ModuleRecord::kInstrumentSlots) return fail(kInvalidFormat);
      SampleRecord* instrument = ReadInstrument(file);
      if (instrument == nullptr) return fail(LoadErrorCode);
      module->instruments[next_instrument++] = instrument;
    } else if (chunk.id == kPatternId) {
      if (next_pattern == ModuleRecord::kPatternSlots) return fail(kInvalidFormat);
      std::uint8_t* pattern = ReadPattern(file);
      if (pattern == nullptr) return fail(LoadErrorCode);
      module->patterns[next_pattern++] = pattern;
    } else {
      // Skipping only ever moves forward, so every pass of this loop eats
      // at least a header and the loop ends. A size of 2 GiB or more would
      // be a backward seek (one of FFFFFFF8h lands on this very header
      // again); no file holds such a chunk, so it is damaged. Any smaller
      // size lands somewhere, past the end at worst, where the next read
      // comes back short.
      if (size > kMaxSkipBytes ||
          SeekDataFile(machine_, file, static_cast<std::int32_t>(size), kFromCurrent)) {
        return fail(kFileDamaged);
      }
    }
  }
  CloseDataFile(machine_, file);
  return module;
}

void Loader::FreeModule(ModuleRecord* module) {
  if (module == nullptr) return;
  for (SampleRecord* instrument : module->instruments) {
    if (instrument != nullptr) FreeInstrument(instrument);
  }
  for (std::uint8_t* pattern : module->patterns) {
    if (pattern != nullptr) FreePattern(pattern);
  }
  FreeRecord(machine_.runtime().heap(), module);
}

SampleRecord* Loader::ReadInstrument(DataFile& file) {
  Heap& heap = machine_.runtime().heap();
  SampleRecord* sample = MakeRecord<SampleRecord>(heap);
  if (sample == nullptr) return Fail(kNoSystemMemory);
  if (ReadDataBlock(machine_, file, sample->stored(), SampleRecord::kStoredBytes) != SampleRecord::kStoredBytes) {
    FreeRecord(heap, sample);
    return Fail(kFileDamaged);
  }
  // An empty instrument has no data: nothing to upload, nothing to free.
  if (sample->length == 0) {
    sample->data = nullptr;
    return sample;
  }
  if (!ReadAndUploadData(file, *sample)) {
    FreeRecord(heap, sample);
    return nullptr;
  }
  return sample;
}

bool Loader::ReadAndUploadData(DataFile& file, SampleRecord& sample) {
  Heap& heap = machine_.runtime().heap();
  SoundKit& kit = machine_.kit();
  // The block is sized by the low 16 bits of the length, and the read must
  // bring the whole length: a sample of 64 KiB or more never loads.
  const std::uint32_t block_bytes = sample.data_bytes();
  std::uint8_t* block = heap.Get(block_bytes);
  sample.data = block;
  auto fail = [&](std::uint16_t code) {
    // The block goes back through the loader's own reference: an upload may
    // have replaced the record's.
    heap.Free(block, block_bytes);
    sample.data = nullptr;
    Fail(code);
    return false;
  };
  if (block == nullptr) {
    Fail(kNoSystemMemory);
    return false;
  }
  const auto count = static_cast<std::uint16_t>(block_bytes);
  if (ReadDataBlock(machine_, file, std::span<std::uint8_t>(block, block_bytes), count) != sample.length) {
    return fail(kFileDamaged);
  }
  if (kit.UploadSample(sample) != 0) return fail(kNoCardMemory);
  // A card with its own memory now holds the data; the record points there.
  if (kit.GetSampleStorage() == 2) heap.Free(block, block_bytes);
  return true;
}

void Loader::FreeInstrument(SampleRecord* sample) {
  if (sample == nullptr) return;
  Heap& heap = machine_.runtime().heap();
  SoundKit& kit = machine_.kit();
  if (sample->data != nullptr) {
    kit.FreeSample(*sample);
    if (kit.GetSampleStorage() != 2) heap.Free(sample->data, sample->data_bytes());
  }
  FreeRecord(heap, sample);
}

std::uint8_t* Loader::ReadPattern(DataFile& file) {
  Heap& heap = machine_.runtime().heap();
  Le16 size_word;
  if (ReadDataBlock(machine_, file, size_word.b, 2) != 2) return Fail(kFileDamaged);
  const std::uint16_t bytes = size_word;
  // The block starts with its own size, which FreePattern gives back by;
  // a size that does not even cover that word is no pattern.
  if (bytes < kMinPatternBytes) return Fail(kInvalidFormat);
  std::uint8_t* pattern = heap.Get(bytes);
  if (pattern == nullptr) return Fail(kNoSystemMemory);
  std::copy(size_word.b.begin(), size_word.b.end(), pattern);
  const auto rows = static_cast<std::uint16_t>(bytes - 2);
  if (ReadDataBlock(machine_, file, std::span<std::uint8_t>(pattern + 2, rows), rows) != rows) {
    heap.Free(pattern, bytes);
    return Fail(kFileDamaged);
  }
  return pattern;
}

void Loader::FreePattern(std::uint8_t* pattern) {
  if (pattern == nullptr) return;
  machine_.runtime().heap().Free(pattern, PatternBytes(pattern));
}

}  // namespace obelisk::sound
