// Shared by the sound tests: a small PC with an issue directory of its own,
// a host that types keys at the program's key waits, and builders of module
// and WAV files, well-formed or not.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen.h"

namespace obelisk::sound::testing {

using Bytes = std::string;

// A fresh temporary directory, removed again with the object.
class IssueDir : public ::obelisk::testing::ScratchDir {
 public:
  IssueDir() : ScratchDir("sound") {}
};

// Noon on a fixed day; a host audio device answers unless told otherwise,
// so every card type can start.
MachineConfig TestConfig(const std::filesystem::path& dir, bool audio_device = true);

// Starts the kit with `card` (0 none, 4 Sound Blaster 16, 5 UltraSound).
void StartKit(Machine& machine, CardType card);

// At each key wait with an empty buffer: runs the checks queued before the
// next key, then types that key. Keys typed ahead are pushed at once.
class KeyHost : public Host {
 public:
  KeyHost& Press(Keystroke key);
  // Several keys into the buffer at one wait, as a fast typist's.
  KeyHost& Type(std::initializer_list<Keystroke> keys);
  KeyHost& Then(std::function<void(Machine&)> check);
  void OnKeyWait(Machine& machine) override;
  bool used_up() const { return steps_.empty(); }

 private:
  std::deque<std::function<bool(Machine&)>> steps_;  // true: a key went in
};

// Presses `downs` times Down, then Enter: one pick of a setup page.
void Pick(KeyHost& host, int downs);

// The visible text screen, 1-based.
using ::obelisk::testing::AttributeAt;
using ::obelisk::testing::ScreenText;

// What the heap, DOS and the kit hold, to check that a failed or freed
// load gave everything back.
struct Holdings {
  std::size_t heap_blocks;
  std::uint32_t heap_free;
  std::size_t open_files;
  std::uint32_t card_memory_free;
  friend bool operator==(const Holdings&, const Holdings&) = default;
};
Holdings HoldingsOf(Machine& machine);

// --- File builders ---------------------------------------------------------

void PutLe16(Bytes& out, std::uint16_t v);
void PutLe32(Bytes& out, std::uint32_t v);

// A chunk: the four-character ID, the data's size (or `size` when given),
// the data.
Bytes Chunk(std::string_view id, const Bytes& data);
Bytes ChunkSized(std::string_view id, std::uint32_t size, const Bytes& data);
// "RIFF", the size of the form type and every chunk, the form type, chunks.
Bytes Riff(std::string_view form, const Bytes& chunks, std::string_view riff_id = "RIFF");
Bytes RiffSized(std::uint32_t size, std::string_view form, const Bytes& chunks);

// A 192-byte song header.
Bytes SongData(std::uint16_t tracks, const std::vector<std::uint8_t>& orders);
// A 64-byte sample header with `length` and then `data` (a ramp of
// `length` bytes when empty and `length` is below 64 KiB).
Bytes InstrumentData(std::uint32_t length, Bytes data = {}, std::uint16_t flags = 0);
// A pattern block: its size word, then the rows (64 empty ones by default).
Bytes PatternData(const Bytes& rows = Bytes(64, '\0'));
// A module of `instruments` instruments of `length` bytes and `patterns`
// empty patterns, with a song header of 4 tracks.
Bytes Module(int instruments, int patterns, std::uint32_t length = 100);

struct WaveShape {
  std::uint32_t rate_hz = 11025;
  std::uint16_t format_tag = 1;
  std::uint16_t channels = 1;
  std::uint16_t bits = 8;
  std::string_view riff_id = "RIFF", wave_id = "WAVE", format_id = "fmt ", data_id = "data";
  std::uint32_t samples = 1000;
  std::int64_t declared_bytes = -1;  // the data size field; -1: the samples' count
};
// A canonical 44-byte header, then `samples` bytes.
Bytes Wave(const WaveShape& wave = {});

}  // namespace obelisk::sound::testing
