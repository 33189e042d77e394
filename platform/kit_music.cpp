// The kit's music: the module image libopenmpt plays, and the voice levels
// kept in step with libopenmpt's player tick by tick.
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <cstring>

#include "platform/kit.h"

namespace obelisk {
namespace {

constexpr std::size_t kRows = 64;
constexpr std::uint8_t kSkipOrder = 0xFE;  // libopenmpt passes over it

// Event flag bits of a packed pattern row.
constexpr std::uint8_t kEventNote = 0x80;
constexpr std::uint8_t kEventInstrument = 0x40;
constexpr std::uint8_t kEventVolume = 0x20;
constexpr std::uint8_t kEventEffect = 0x10;
constexpr std::uint8_t kEventTrack = 0x0F;
// The extended command whose parameter EXh repeats the row X more times.
constexpr std::uint8_t kExtendedCommand = 0x0E;

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void AppendChunk(std::vector<std::uint8_t>& out, const char (&id)[5], std::span<const std::uint8_t> data) {
  const std::size_t at = out.size();
  out.resize(at + 8);
  std::memcpy(out.data() + at, id, 4);
  Put32(out, at + 4, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

// A pattern block's bytes, its size word included; an empty block (no
// rows) when the block cannot even hold its size word.
std::span<const std::uint8_t> PatternBytes(const std::uint8_t* block) {
  if (!block) return {};
  const std::size_t size = block[0] | block[1] << 8;
  return size < 2 ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(block, size);
}

template <std::size_t N, typename T>
std::size_t FilledSlots(const std::array<T*, N>& slots) {
  std::size_t count = N;
  while (count > 0 && !slots[count - 1]) --count;
  return count;
}

std::vector<std::uint8_t> InstrumentImage(const SampleRecord* record) {
  std::vector<std::uint8_t> out(SampleRecord::kStoredBytes, 0);
  if (!record) return out;
  SampleRecord copy = *record;
  std::memcpy(out.data(), copy.stored().data(), SampleRecord::kStoredBytes);
  const std::uint32_t length = record->data ? record->data_bytes() : 0;
  std::uint32_t loop_end = std::min<std::uint32_t>(record->loop_end, length);
  const bool looped = (record->flags & SampleRecord::kLooped) && record->loop_start < loop_end;
  if (!looped) loop_end = 0;
  Put16(out, 13, static_cast<std::uint16_t>(SampleRecord::kSigned | (looped ? SampleRecord::kLooped : 0)));
  Put32(out, 16, length);
  Put32(out, 20, looped ? static_cast<std::uint32_t>(record->loop_start) : 0);
  Put32(out, 24, loop_end);
  Put32(out, 28, 0);
  Put16(out, 34, 0);
  out.insert(out.end(), record->data, record->data + length);
  // Data the kit has not readied yet is converted on the copy.
  ReadySampleData(std::span<std::uint8_t>(out).subspan(SampleRecord::kStoredBytes), record->flags);
  return out;
}

}  // namespace

std::vector<std::uint8_t> BuildModuleImage(const ModuleRecord& module) {
  std::vector<std::uint8_t> out(12, 0);
  std::memcpy(out.data(), "RIFF", 4);
  std::memcpy(out.data() + 8, "DSMF", 4);

  const std::size_t instruments = FilledSlots(module.instruments);
  const std::size_t patterns = FilledSlots(module.patterns);
  SongHeader song = module.song;
  std::vector<std::uint8_t> header(song.bytes().begin(), song.bytes().end());
  const std::uint16_t orders = std::clamp<std::uint16_t>(song.song_length & 0xFF, 1, 128);
  Put16(header, 34, 0);
  Put16(header, 36, orders);
  Put16(header, 38, static_cast<std::uint16_t>(instruments));
  Put16(header, 40, static_cast<std::uint16_t>(patterns));
  Put16(header, 42, std::clamp<std::uint16_t>(song.tracks, 1, 16));
  header[44] = 64;
  header[45] = kImagePreamp;
  for (std::size_t i = 0; i < song.orders.size(); ++i) {
    if (song.orders[i] & 0x80) header[64 + i] = kSkipOrder;
  }
  AppendChunk(out, "SONG", header);

  for (std::size_t slot = 0; slot < instruments; ++slot) {
    AppendChunk(out, "INST", InstrumentImage(module.instruments[slot]));
  }
  static constexpr std::array<std::uint8_t, 2> kEmptyPattern = {2, 0};
  for (std::size_t slot = 0; slot < patterns; ++slot) {
    const std::span<const std::uint8_t> block = PatternBytes(module.patterns[slot]);
    AppendChunk(out, "PATT", block.empty() ? std::span<const std::uint8_t>(kEmptyPattern) : block);
  }
  Put32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

// --- Playback ------------------------------------------------------------------

struct KitMusic::Interfaces {
  openmpt_module_ext_interface_interactive interactive{};
  openmpt_module_ext_interface_interactive2 interactive2{};
  bool has_interactive = false, has_interactive2 = false;
};

KitMusic::KitMusic(const ModuleRecord& module, std::uint32_t rate_hz, VoiceStatusTable& status)
    : rate_hz_(rate_hz),
      status_(status),
      tracks_(std::clamp<std::size_t>(module.song.tracks, 1, VoiceStatusTable::kTracks)),
      interfaces_(std::make_unique<Interfaces>()) {
  ParsePatterns(module);
}

KitMusic::~KitMusic() {
  if (ext_) openmpt_module_ext_destroy(ext_);
}

std::unique_ptr<KitMusic> KitMusic::Open(const ModuleRecord& module, std::uint32_t rate_hz, bool interpolate,
                                         VoiceStatusTable& status) {
  const std::vector<std::uint8_t> image = BuildModuleImage(module);
  std::unique_ptr<KitMusic> music(new KitMusic(module, rate_hz, status));
  music->ext_ = openmpt_module_ext_create_from_memory(image.data(), image.size(), openmpt_log_func_silent, nullptr,
                                                      openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
  if (!music->ext_) return nullptr;
  music->module_ = openmpt_module_ext_get_module(music->ext_);
  Interfaces& in = *music->interfaces_;
  in.has_interactive = openmpt_module_ext_get_interface(music->ext_, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE,
                                                        &in.interactive, sizeof(in.interactive)) != 0;
  in.has_interactive2 = openmpt_module_ext_get_interface(music->ext_, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE2,
                                                         &in.interactive2, sizeof(in.interactive2)) != 0;
  // The music repeats until it is stopped. The UltraSound interpolated
  // between sample points in its hardware; the Sound Blasters' mixing
  // took the nearest one.
  openmpt_module_set_repeat_count(music->module_, -1);
  openmpt_module_set_render_param(music->module_, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                  interpolate ? 2 : 1);
  status.bytes.fill(0);
  status.bytes[0] = static_cast<std::uint8_t>(music->tracks_);
  return music;
}

// Reads the packed rows exactly as libopenmpt's loader does: an event for
// a track the song does not have is read and dropped, a byte missing at
// the end of the block reads as 0, rows past the 64th are never reached,
// and a later event for the same track in a row overrides the fields it
// carries.
void KitMusic::ParsePatterns(const ModuleRecord& module) {
  std::vector<std::uint8_t> default_volume(ModuleRecord::kInstrumentSlots + 1, 0);
  for (std::size_t slot = 0; slot < ModuleRecord::kInstrumentSlots; ++slot) {
    if (module.instruments[slot]) default_volume[slot + 1] = std::min<std::uint8_t>(module.instruments[slot]->volume, 64);
  }
  patterns_.resize(ModuleRecord::kPatternSlots);
  for (std::size_t slot = 0; slot < ModuleRecord::kPatternSlots; ++slot) {
    const std::span<const std::uint8_t> block = PatternBytes(module.patterns[slot]);
    std::vector<RowLevels>& rows = patterns_[slot];
    rows.assign(kRows, RowLevels{});
    for (RowLevels& r : rows) r.level.fill(-1);
    std::array<int, VoiceStatusTable::kTracks> instrument{}, volume{};
    std::size_t at = 2, row = 0;
    auto next = [&] { return at < block.size() ? block[at++] : (++at, std::uint8_t{0}); };
    auto finish_row = [&] {
      for (std::size_t t = 0; t < VoiceStatusTable::kTracks; ++t) {
        if (instrument[t] > 0) {
          const int level = volume[t] >= 0 ? volume[t]
                                           : (instrument[t] <= static_cast<int>(ModuleRecord::kInstrumentSlots)
                                                  ? default_volume[instrument[t]]
                                                  : 0);
          rows[row].level[t] = static_cast<std::int8_t>(level);
        }
      }
      instrument.fill(0);
      volume.fill(-1);
    };
    volume.fill(-1);
    while (at < block.size() && row < kRows) {
      const std::uint8_t flag = next();
      if (flag == 0) {
        finish_row();
        ++row;
        continue;
      }
      const std::size_t track = flag & kEventTrack;
      if (flag & kEventNote) next();
      const int event_instrument = (flag & kEventInstrument) ? next() : -1;
      const int event_volume = (flag & kEventVolume) ? std::min<int>(next(), 64) : -1;
      if (flag & kEventEffect) {
        const std::uint8_t command = next(), parameter = next();
        if (track < tracks_ && command == kExtendedCommand && (parameter >> 4) == 0xE) {
          rows[row].delay_rows = parameter & 0x0F;
        }
      }
      if (track >= tracks_) continue;
      if (event_instrument >= 0) instrument[track] = event_instrument;
      if (event_volume >= 0) volume[track] = event_volume;
    }
    if (row < kRows) finish_row();
  }
}

void KitMusic::SetTrackBalance(std::size_t track, std::uint8_t position) {
  if (!interfaces_->has_interactive2 || track >= tracks_) return;
  const double pan = position > 128 ? 0.0 : (position - 64) / 64.0;
  interfaces_->interactive2.set_channel_panning(ext_, static_cast<std::int32_t>(track), pan);
}

void KitMusic::SetTracksMixed(std::size_t count) {
  if (!interfaces_->has_interactive) return;
  for (std::size_t track = 0; track < tracks_; ++track) {
    interfaces_->interactive.set_channel_mute_status(ext_, static_cast<std::int32_t>(track), track >= count ? 1 : 0);
  }
}

std::int32_t KitMusic::order() const { return openmpt_module_get_current_order(module_); }
std::int32_t KitMusic::row() const { return openmpt_module_get_current_row(module_); }

double KitMusic::position_seconds() const { return openmpt_module_get_position_seconds(module_); }

void KitMusic::SeekSeconds(double seconds) {
  openmpt_module_set_position_seconds(module_, std::max(seconds, 0.0));
  // The next frame rendered starts a tick at the new place.
  tick_frames_left_ = 0;
  last_order_ = last_row_ = -1;
  ended_ = false;
}

// libopenmpt starts a player tick when it renders the tick's first frame,
// and a tick lasts rate x 2.5 / tempo frames, rounded down. So the kit
// renders the first frame of each tick on its own, reads the player's
// position, speed and tempo there, and renders the rest of the tick after.
void KitMusic::Render(std::span<float> out) {
  std::size_t frames = out.size() / 2;
  float* at = out.data();
  while (frames > 0 && !ended_) {
    if (tick_frames_left_ == 0) {
      if (openmpt_module_read_interleaved_float_stereo(module_, static_cast<std::int32_t>(rate_hz_), 1, at) != 1) {
        ended_ = true;
        break;
      }
      StartTick();
      at += 2;
      --frames;
      continue;
    }
    const std::size_t count = std::min<std::size_t>(frames, tick_frames_left_);
    const std::size_t got =
        openmpt_module_read_interleaved_float_stereo(module_, static_cast<std::int32_t>(rate_hz_), count, at);
    tick_frames_left_ -= static_cast<std::uint32_t>(got);
    at += 2 * got;
    frames -= got;
    if (got < count) ended_ = true;
  }
  std::fill(at, out.data() + out.size(), 0.0f);
}

// A tick starts a row when the player's position moved, or when the row
// has had all its ticks (a jump to the row it is on).
void KitMusic::StartTick() {
  ++ticks_;
  const std::int32_t order = openmpt_module_get_current_order(module_);
  const std::int32_t row = openmpt_module_get_current_row(module_);
  const std::int32_t speed = std::max<std::int32_t>(openmpt_module_get_current_speed(module_), 1);
  const std::int32_t tempo = std::max<std::int32_t>(openmpt_module_get_current_tempo(module_), 1);
  tick_frames_left_ = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(std::uint64_t{rate_hz_} * 5 / (2 * static_cast<std::uint64_t>(tempo)), 1) - 1);

  const std::int32_t pattern = openmpt_module_get_current_pattern(module_);
  const RowLevels* levels = (pattern >= 0 && static_cast<std::size_t>(pattern) < patterns_.size() && row >= 0 &&
                             static_cast<std::size_t>(row) < kRows)
                                ? &patterns_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(row)]
                                : nullptr;
  const bool new_row = order != last_order_ || row != last_row_ || ticks_in_row_ >= row_ticks_;
  last_order_ = order;
  last_row_ = row;
  if (new_row) {
    ticks_in_row_ = 1;
    row_ticks_ = static_cast<std::uint32_t>(speed) * (1 + (levels ? levels->delay_rows : 0));
  } else {
    ++ticks_in_row_;
  }
  for (std::size_t track = 0; track < tracks_; ++track) {
    std::uint8_t& level = status_.bytes[2 + track * VoiceStatusTable::kRecordBytes + VoiceStatusTable::kLevelByte];
    if (!new_row) {
      level = static_cast<std::uint8_t>(level > 2 ? level - 2 : 0);
    } else if (levels && levels->level[track] >= 0) {
      level = static_cast<std::uint8_t>(levels->level[track]);
    }
  }
}

}  // namespace obelisk
