// The sound kit: the magazine's sound card driver, mixer and module player.
// The magazine calls the operations below exactly as it called its kit on
// DOS; behind them libopenmpt plays the music, the kit's own voices play
// the sound effects, and PollSound renders each slice of virtual time into
// the ring the front end drains.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/audio_ring.h"
#include "platform/clock.h"
#include "platform/runtime.h"

struct openmpt_module;
struct openmpt_module_ext;

namespace obelisk {

class Machine;

// --- Little-endian fields of the stored records ------------------------------
// Byte arrays with the value's accessors, so a record's layout is its
// stored layout byte for byte on any host.

struct Le16 {
  std::array<std::uint8_t, 2> b{};
  constexpr operator std::uint16_t() const { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }
  constexpr Le16& operator=(std::uint16_t v) {
    b = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    return *this;
  }
};

struct Le32 {
  std::array<std::uint8_t, 4> b{};
  constexpr operator std::uint32_t() const {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  constexpr Le32& operator=(std::uint32_t v) {
    b = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return *this;
  }
};

// --- SOUND.CFG ---------------------------------------------------------------

enum class CardType : std::uint8_t {
  kNone = 0,
  kSoundBlaster = 1,
  kSoundBlaster2 = 2,
  kSoundBlasterPro = 3,
  kSoundBlaster16 = 4,
  kGravisUltrasound = 5,
};

// 8 bytes, the same in memory and in SOUND.CFG.
struct SoundConfig {
  std::uint8_t card_type = 0;  // a CardType; anything above 5 starts silent
  std::uint8_t unused = 0;
  Le16 base_port;
  std::uint8_t irq = 0;
  std::uint8_t dma = 0;
  Le16 rate_hz;  // mixing rate

  std::span<std::uint8_t, 8> bytes() { return std::span<std::uint8_t, 8>(reinterpret_cast<std::uint8_t*>(this), 8); }
};
static_assert(sizeof(SoundConfig) == 8);

// --- Samples -----------------------------------------------------------------

// The 64-byte sample header that module instruments and the WAV effects
// share, followed in memory by where its data is (not part of the stored
// bytes: the stored location field at offset 28 is never read).
struct SampleRecord {
  static constexpr std::uint16_t kLooped = 0x01;
  static constexpr std::uint16_t kSigned = 0x02;  // clear: unsigned, UploadSample converts
  static constexpr std::uint16_t kDelta = 0x04;   // delta-coded, UploadSample decodes
  static constexpr std::size_t kStoredBytes = 64;

  std::array<std::uint8_t, 13> name{};
  Le16 flags;
  std::uint8_t volume = 0;  // default volume, 0-64
  Le32 length;              // bytes of sample data (8-bit mono)
  Le32 loop_start;          // byte offsets into the data
  Le32 loop_end;
  Le32 stored_location;
  Le16 base_rate_hz;  // the music's pitches are scaled from it
  Le16 period;        // what PlaySample sounds it at: 3579364 / period Hz
  std::array<std::uint8_t, 28> reserved{};

  // The data block: the loader's heap block, or the kit's copy in card
  // memory after UploadSample on a card that keeps one; nullptr for none.
  std::uint8_t* data = nullptr;

  std::span<std::uint8_t, kStoredBytes> stored() {
    return std::span<std::uint8_t, kStoredBytes>(reinterpret_cast<std::uint8_t*>(this), kStoredBytes);
  }
  // The loader sizes the data block by the low 16 bits of the length.
  std::uint32_t data_bytes() const { return length & 0xFFFFu; }
};
static_assert(offsetof(SampleRecord, flags) == 13);
static_assert(offsetof(SampleRecord, volume) == 15);
static_assert(offsetof(SampleRecord, length) == 16);
static_assert(offsetof(SampleRecord, stored_location) == 28);
static_assert(offsetof(SampleRecord, base_rate_hz) == 32);
static_assert(offsetof(SampleRecord, period) == 34);
static_assert(offsetof(SampleRecord, data) >= SampleRecord::kStoredBytes);

// --- Modules -----------------------------------------------------------------

// The 192-byte song header, as the "SONG" chunk stores it.
struct SongHeader {
  std::array<std::uint8_t, 28> name{};
  std::array<std::uint8_t, 8> unread_28{};
  Le16 song_length;  // order-list entries played, 1-128 (the low byte counts)
  std::array<std::uint8_t, 4> unread_38{};
  Le16 tracks;  // 1-16
  std::uint8_t unread_44 = 0;
  std::uint8_t amplification = 0;  // given to SetVoiceCount
  std::uint8_t speed = 0;          // player ticks per row
  std::uint8_t tempo = 0;          // beats per minute: a tick lasts 2.5 / tempo s
  std::array<std::uint8_t, 16> balance{};  // stereo position of tracks 0-15
  std::array<std::uint8_t, 128> orders{};  // pattern numbers; top bit set: passed over

  std::span<std::uint8_t, 192> bytes() { return std::span<std::uint8_t, 192>(reinterpret_cast<std::uint8_t*>(this), 192); }
};
static_assert(sizeof(SongHeader) == 192);
static_assert(offsetof(SongHeader, song_length) == 36);
static_assert(offsetof(SongHeader, tracks) == 42);
static_assert(offsetof(SongHeader, amplification) == 45);
static_assert(offsetof(SongHeader, balance) == 48);
static_assert(offsetof(SongHeader, orders) == 64);

// A loaded module: the song header, instrument slots 1-100 (instruments[0]
// is slot 1) and pattern slots 0-127. A pattern block starts with its own
// 16-bit size L (the word included), then 64 packed rows.
struct ModuleRecord {
  static constexpr std::size_t kInstrumentSlots = 100;
  static constexpr std::size_t kPatternSlots = 128;

  SongHeader song;
  std::array<SampleRecord*, kInstrumentSlots> instruments{};
  std::array<std::uint8_t*, kPatternSlots> patterns{};
};

// The records live in blocks of the small PC's heap, so running out of
// memory happens where it did on the real machine. Make gives a
// zero-filled record or nullptr when the heap has no block for it.
template <typename Record>
Record* MakeRecord(Heap& heap) {
  std::uint8_t* block = heap.Get(static_cast<std::uint32_t>(sizeof(Record)));
  return block ? new (block) Record{} : nullptr;
}
template <typename Record>
void FreeRecord(Heap& heap, Record* record) {
  if (!record) return;
  record->~Record();
  heap.Free(reinterpret_cast<std::uint8_t*>(record), static_cast<std::uint32_t>(sizeof(Record)));
}

// --- Voice levels ------------------------------------------------------------

// 16-bit track count, then 16 records of 26 bytes, one per track. Byte 19
// of a record is the track's level, 0-64: its volume when a row event gives
// it an instrument, then 2 less at each player tick that starts no row.
// The other bytes of a record are 0.
struct VoiceStatusTable {
  static constexpr std::size_t kTracks = 16;
  static constexpr std::size_t kRecordBytes = 26;
  static constexpr std::size_t kLevelByte = 19;
  static constexpr std::size_t kBytes = 2 + kTracks * kRecordBytes;

  std::array<std::uint8_t, kBytes> bytes{};

  std::uint16_t track_count() const { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }
  std::uint8_t level(std::size_t track) const { return bytes[2 + track * kRecordBytes + kLevelByte]; }
};

// --- Inside the kit ----------------------------------------------------------

// The module as libopenmpt reads it: the ModuleRecord written back as a
// RIFF "DSMF" file (the song first, then every instrument and pattern slot
// up to the last filled one, empty ones as empty chunks so numbers keep
// their slots). libopenmpt reads a few fields otherwise than the magazine's
// format, so the image rewrites them:
//  - song bytes 34-35 are its restart position: 0, the song starts over
//    from its first order;
//  - song byte 44 is its global volume: 64, the top;
//  - song byte 45 is its pre-amplification: kImagePreamp, because the
//    amplification acts in the kit's own mix (SetVoiceCount);
//  - song bytes 36-43 carry the order, instrument, pattern and track counts;
//  - an order entry with the top bit set becomes FEh, which libopenmpt
//    passes over (FFh would end the song there);
//  - instrument bytes 32-35 are one 32-bit rate: the period word becomes 0;
//  - instrument flag 04h means 16-bit and 40h delta-coded: the data goes
//    over already signed 8-bit, so the flags are 02h plus the loop flag.
inline constexpr std::uint8_t kImagePreamp = 64;
std::vector<std::uint8_t> BuildModuleImage(const ModuleRecord& module);

// The music: libopenmpt plays the image, and the kit keeps the voice
// levels in step with it tick by tick.
class KitMusic {
 public:
  // nullptr when libopenmpt does not take the image.
  static std::unique_ptr<KitMusic> Open(const ModuleRecord& module, std::uint32_t rate_hz, bool interpolate,
                                        VoiceStatusTable& status);
  ~KitMusic();
  KitMusic(const KitMusic&) = delete;
  KitMusic& operator=(const KitMusic&) = delete;

  // Renders out.size() / 2 stereo frames. The level of every track steps
  // at each player tick that starts on the way.
  void Render(std::span<float> out);
  void SetTrackBalance(std::size_t track, std::uint8_t position);
  void SetTracksMixed(std::size_t count);  // the tracks from `count` on are muted

  std::int32_t order() const;
  std::int32_t row() const;
  std::uint64_t ticks() const { return ticks_; }  // player ticks started so far
  bool ended() const { return ended_; }

  // Where the song is, in seconds from its start, and a jump to another
  // point of it: for the host's player tool (the magazine never seeks).
  // The levels go on from the next tick.
  double position_seconds() const;
  void SeekSeconds(double seconds);

 private:
  // Per pattern row, what the level rule needs: the level each track is
  // given (-1: no instrument event) and the pattern delay of the row.
  struct RowLevels {
    std::array<std::int8_t, VoiceStatusTable::kTracks> level;
    std::uint8_t delay_rows = 0;
  };
  struct Interfaces;

  KitMusic(const ModuleRecord& module, std::uint32_t rate_hz, VoiceStatusTable& status);
  void ParsePatterns(const ModuleRecord& module);
  void StartTick();

  std::uint32_t rate_hz_;
  VoiceStatusTable& status_;
  std::size_t tracks_ = 0;
  openmpt_module_ext* ext_ = nullptr;
  openmpt_module* module_ = nullptr;
  std::unique_ptr<Interfaces> interfaces_;
  std::vector<std::vector<RowLevels>> patterns_;  // by pattern slot, 64 rows

  std::uint32_t tick_frames_left_ = 0;
  std::int32_t last_order_ = -1, last_row_ = -1;
  std::uint32_t ticks_in_row_ = 0, row_ticks_ = 0;
  std::uint64_t ticks_ = 0;
  bool ended_ = false;
};

// Makes sample data playable in place: delta-coded data decoded, unsigned
// data made signed. Returns the flags that now describe it.
std::uint16_t ReadySampleData(std::span<std::uint8_t> data, std::uint16_t flags);

// The kit's own voices: what PlaySample starts, on top of the music.
class KitVoices {
 public:
  static constexpr std::size_t kVoices = 16;

  void Play(std::size_t voice, const SampleRecord& sample);
  void SetPeriod(std::size_t voice, std::uint16_t period);
  // Silences every voice playing from the data block at `data`.
  void StopUsing(const std::uint8_t* data);
  void StopAll();
  // Adds every playing voice into `out` (stereo frames) at its balance.
  void Mix(std::span<float> out, std::uint32_t rate_hz, bool interpolate,
           const std::array<std::uint8_t, kVoices>& balance, float gain);

 private:
  struct Voice {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0, loop_start = 0, loop_end = 0;
    bool looped = false;
    std::uint8_t sign_flip = 0;  // 80h for data still unsigned
    float volume = 0;
    std::uint16_t period = 0;
    double position = 0;  // in samples
  };
  std::array<Voice, kVoices> voices_{};
};

// --- The kit -----------------------------------------------------------------

// What the kit's settings mean:
//  - the card: 0 none (mono 8-bit silence at the rate, the music still runs
//    so its position and levels move), 1 and 2 mono 8-bit (the average of
//    both sides of the mix), 3 stereo 8-bit, 4 stereo 16-bit, 5 stereo 16-bit with
//    1 MiB of card memory and linear interpolation as its hardware had;
//    the Sound Blasters take the nearest sample point. 8-bit is unsigned,
//    16-bit signed little-endian. The rate is brought into 8000-44100 Hz.
//    A type above 5 starts as "none".
//  - SetVoiceCount: voices (and music tracks) from `voices` on are not
//    mixed; the amplification scales the whole mix linearly, 64 (the
//    setting until it is called) being libopenmpt's own level, 0 silence.
//  - SetVoiceBalance: 0 full left, 64 middle, 128 full right, anything
//    above 128 (A4h among them) the middle; each side of a voice at most
//    half of full scale, as libopenmpt pans. PlayMusic sets the tracks'
//    positions from the song header.
//  - SetMusicVolume: scales the music linearly, 255 full, 0 silent; the
//    effects keep their level.
//  - PlaySample: the effects are voices of the kit's own, mixed on top of
//    the music, so an effect on voice 0 leaves music track 0 playing.
class SoundKit {
 public:
  static constexpr std::uint32_t kCardMemoryBytes = 1u << 20;  // the UltraSound's
  static constexpr std::uint32_t kPeriodClockHz = 3579364;     // period P sounds at this / P Hz
  static constexpr std::uint32_t kMinRateHz = 8000, kMaxRateHz = 44100;
  // The amplification at which the kit's mix equals libopenmpt's own level.
  static constexpr std::uint16_t kReferenceAmplification = 64;

  explicit SoundKit(Machine& machine);
  ~SoundKit();
  SoundKit(const SoundKit&) = delete;
  SoundKit& operator=(const SoundKit&) = delete;

  // Every operation of the kit's table. Results: 0 success, nonzero failure.
  // Before start only StartSoundSystem and GetVoiceStatusTable do anything.
  int StartSoundSystem(const SoundConfig& config);
  void StopSoundSystem();
  void SetVoiceCount(std::uint16_t voices, std::uint16_t amplification);
  void SetVoiceBalance(std::uint16_t voice, std::uint8_t position);
  void SetMusicVolume(std::uint8_t volume);
  int PlayMusic(const ModuleRecord& module);
  void StopMusic();
  void PlaySample(std::uint16_t voice, const SampleRecord& sample);
  void SetVoicePeriod(std::uint16_t voice, std::uint16_t period);
  void PollSound();
  const VoiceStatusTable& GetVoiceStatusTable() const { return status_; }
  int GetSampleStorage() const;
  int UploadSample(SampleRecord& sample);
  void FreeSample(SampleRecord& sample);

  // --- For the front ends, the player and tests ----------------------------
  bool started() const { return started_; }
  // Starts of a card that found no host audio device to answer: a front
  // end that knows why says so.
  std::uint32_t starts_without_device() const { return starts_without_device_; }
  CardType card() const { return card_; }
  // What the card puts out: set at StartSoundSystem, rate 0 before the
  // first start. Every byte in the ring is in this format.
  const AudioFormat& output_format() const { return format_; }
  AudioRing& output() { return output_; }
  // When the card last started; its output is aligned to virtual time from there.
  Ticks start_time() const { return start_time_; }
  // Frames rendered since start: the rate times the virtual time polled.
  std::uint64_t frames_rendered() const { return frames_rendered_; }
  // Frames the virtual time since the last poll owes: what PollSound would
  // render now. 0 while no card is started.
  std::uint64_t frames_owed() const;
  // For a host that plays the output as it comes: the program polls the
  // kit from its timer interrupt, and a tick handler that keeps that
  // interrupt in service (a caption's half-second fade) leaves it unpolled,
  // so the host's device would run dry and the burst rendered at the next
  // poll would come too late to be played. Called at every retrace, this
  // renders what virtual time owes once more than a fiftieth of a second
  // (three missed polls) has gone unpolled; while the program polls, its
  // polls alone render.
  void CatchUp();
  const KitMusic* music() const { return music_.get(); }
  KitMusic* music() { return music_.get(); }
  std::uint32_t card_memory_free() const;
  std::uint8_t music_volume() const { return music_volume_; }  // as SetMusicVolume left it

 private:
  struct CardBlock {
    std::uint32_t offset, size;
  };
  void RenderFrames(std::uint64_t frames);
  void Encode(std::span<const float> mix, std::size_t frames);
  bool InCardMemory(const std::uint8_t* data) const;
  bool interpolate() const { return card_ == CardType::kGravisUltrasound; }

  Machine& machine_;
  bool started_ = false;
  std::uint32_t starts_without_device_ = 0;
  CardType card_ = CardType::kNone;
  AudioFormat format_;
  AudioRing output_;
  VoiceStatusTable status_;

  // Mixer settings.
  std::uint16_t voice_count_ = KitVoices::kVoices;
  std::uint16_t amplification_ = kReferenceAmplification;
  std::array<std::uint8_t, KitVoices::kVoices> balance_{};
  std::uint8_t music_volume_ = 255;

  Ticks start_time_ = 0;
  std::uint64_t frames_rendered_ = 0;

  std::unique_ptr<KitMusic> music_;
  KitVoices voices_;

  // The UltraSound's own memory. Made at its first start and kept for the
  // kit's whole life, so that a record still pointing into it after a stop
  // never points at nothing.
  std::vector<std::uint8_t> card_memory_;
  std::vector<CardBlock> card_blocks_;  // in use, sorted by offset

  std::vector<float> mix_;  // scratch: one chunk of stereo frames
  std::vector<std::uint8_t> encoded_;
};

}  // namespace obelisk
