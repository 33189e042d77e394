/*
 * Sets up what the sound tests share: a machine configuration, a kit started at fixed settings, a
 * host that feeds keys, and builders of RIFF module and WAV bytes. KeyHost keeps one queue of
 * steps. Press, Type and Then only append to it, and OnKeyWait drains it at each key wait until a
 * step has typed, so checks queued with Then run just before the next key goes in. The builders
 * write little-endian fields into a std::string and nest: Module wraps SONG, INST and PATT chunks
 * in a DSMF form through Chunk and Riff, while Wave writes its whole header field by field.
 */
#include "tests/sound/fixture.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace obelisk::sound::testing {

MachineConfig TestConfig(const std::filesystem::path& dir, bool audio_device) {
  MachineConfig config;
  config.issue_dir = dir;
  config.boot_time = CivilTime{1995, 6, 1, 12, 0, 0};
  config.audio_device = audio_device;
  return config;
}

void StartKit(Machine& machine, CardType card) {
  SoundConfig config;
  config.card_type = static_cast<std::uint8_t>(card);
  config.base_port = 0x220;
  config.irq = 5;
  config.dma = 1;
  config.rate_hz = 22050;
  // StartSoundSystem answers 0 on success; any other value throws, so a test never goes on with a
  // kit that did not start.
  if (machine.kit().StartSoundSystem(config) != 0) throw std::runtime_error("the kit did not start");
}

KeyHost& KeyHost::Press(Keystroke key) {
  steps_.push_back([key](Machine& m) {
    m.bios().PressKey(key);
    return true;
  });
  return *this;
}

KeyHost& KeyHost::Type(std::initializer_list<Keystroke> keys) {
  // The keys are copied into a vector because the step runs later, at a key wait, after the
  // initializer_list's backing array has ended with the call.
  std::vector<Keystroke> all(keys);
  steps_.push_back([all](Machine& m) {
    for (Keystroke k : all) m.bios().PressKey(k);
    return true;
  });
  return *this;
}

KeyHost& KeyHost::Then(std::function<void(Machine&)> check) {
  steps_.push_back([check = std::move(check)](Machine& m) {
    check(m);
    // Returning false tells OnKeyWait to go on to the next step in the same wait, so a check never
    // counts as the key the program waits for.
    return false;
  });
  return *this;
}

void KeyHost::OnKeyWait(Machine& machine) {
  while (!steps_.empty()) {
    // Each step is popped whether it typed or not; the loop stops at the first step that put a key
    // in, and leaves later steps for later waits.
    const bool typed = steps_.front()(machine);
    steps_.pop_front();
    if (typed) return;
  }
  // Reached when the queue runs dry without typing, such as when only Then checks were left or the
  // program waits once more than the test scripted.
  throw std::runtime_error("the program waits for a key the test did not give");
}

void Pick(KeyHost& host, int downs) {
  for (int i = 0; i < downs; ++i) host.Press(keys::kDown);
  host.Press(keys::kEnter);
}

Holdings HoldingsOf(Machine& machine) {
  return {machine.runtime().heap().blocks(), machine.runtime().heap().free_bytes(),
          machine.dos().open_files(), machine.kit().card_memory_free()};
}

// --- File builders ---------------------------------------------------------------

void PutLe16(Bytes& out, std::uint16_t v) {
  // Low byte first: 0x1234 goes out as 34 then 12.
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutLe32(Bytes& out, std::uint32_t v) {
  // Low word first, so 0x01020304 goes out as 04 03 02 01.
  PutLe16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  PutLe16(out, static_cast<std::uint16_t>(v >> 16));
}

Bytes ChunkSized(std::string_view id, std::uint32_t size, const Bytes& data) {
  // ChunkSized lets a test declare a size that differs from the data that follows; Chunk passes
  // the true size.
  Bytes out(id);
  PutLe32(out, size);
  return out + data;
}

Bytes Chunk(std::string_view id, const Bytes& data) {
  return ChunkSized(id, static_cast<std::uint32_t>(data.size()), data);
}

Bytes Riff(std::string_view form, const Bytes& chunks, std::string_view riff_id) {
  Bytes out(riff_id);
  // The size covers the 4-byte form type and every chunk, but not the 8-byte RIFF ID and size: one
  // chunk with 2 data bytes (10 bytes) gives 14.
  PutLe32(out, static_cast<std::uint32_t>(4 + chunks.size()));
  return out + Bytes(form) + chunks;
}

Bytes RiffSized(std::uint32_t size, std::string_view form, const Bytes& chunks) {
  Bytes out("RIFF");
  PutLe32(out, size);
  return out + Bytes(form) + chunks;
}

Bytes SongData(std::uint16_t tracks, const std::vector<std::uint8_t>& orders) {
  Bytes song(192, '\0');
  const Bytes name = "test song";
  song.replace(0, name.size(), name);
  song[36] = static_cast<char>(orders.size());
  song[42] = static_cast<char>(tracks);
  song[45] = 0x40;  // amplification
  song[46] = 6;     // speed
  song[47] = 125;   // tempo
  for (int t = 0; t < 16; ++t) song[48 + t] = 0x40;
  // Orders past the given list are padded with 0xFF up to 128 entries.
  for (std::size_t i = 0; i < 128; ++i) song[64 + i] = static_cast<char>(i < orders.size() ? orders[i] : 0xFF);
  return song;
}

Bytes InstrumentData(std::uint32_t length, Bytes data, std::uint16_t flags) {
  Bytes header(64, '\0');
  header.replace(0, 4, "inst");
  Bytes fields;
  PutLe16(fields, flags);
  fields.push_back(64);  // volume
  PutLe32(fields, length);
  header.replace(13, fields.size(), fields);
  Bytes rate;
  PutLe16(rate, 8363);
  header.replace(32, 2, rate);
  // A ramp is made only when no data was passed and length is below 64 KiB; larger lengths give a
  // header with no bytes after it. Each byte is i * 7 cut to 8 bits, so byte 37 is 259, which
  // becomes 3.
  if (data.empty() && length < 0x10000) {
    for (std::uint32_t i = 0; i < length; ++i) data.push_back(static_cast<char>(i * 7));
  }
  return header + data;
}

Bytes PatternData(const Bytes& rows) {
  Bytes out;
  // The size word counts itself: 64 empty rows give 66.
  PutLe16(out, static_cast<std::uint16_t>(rows.size() + 2));
  return out + rows;
}

Bytes Module(int instruments, int patterns, std::uint32_t length) {
  std::vector<std::uint8_t> orders;
  for (int p = 0; p < patterns; ++p) orders.push_back(static_cast<std::uint8_t>(p));
  // With no patterns the song still lists one order, 0.
  if (orders.empty()) orders.push_back(0);
  Bytes chunks = Chunk("SONG", SongData(4, orders));
  for (int i = 0; i < instruments; ++i) chunks += Chunk("INST", InstrumentData(length));
  for (int p = 0; p < patterns; ++p) chunks += Chunk("PATT", PatternData());
  return Riff("DSMF", chunks);
}

Bytes Wave(const WaveShape& wave) {
  Bytes out(wave.riff_id);
  // 36 is the form type (4), the fmt chunk with its header (8 + 16) and the data chunk's header
  // (8); 1000 samples give 1036.
  PutLe32(out, 36 + wave.samples);
  out += Bytes(wave.wave_id) + Bytes(wave.format_id);
  PutLe32(out, 16);
  PutLe16(out, wave.format_tag);
  PutLe16(out, wave.channels);
  PutLe32(out, wave.rate_hz);
  // The byte rate and block align follow from the fields: 11025 Hz, mono, 8 bits gives 11025 bytes
  // a second and a block of 1.
  PutLe32(out, wave.rate_hz * wave.channels * wave.bits / 8);
  PutLe16(out, static_cast<std::uint16_t>(wave.channels * wave.bits / 8));
  PutLe16(out, wave.bits);
  out += Bytes(wave.data_id);
  // With -1 the data size matches the bytes written; any other value declares more or fewer bytes
  // than follow.
  PutLe32(out, wave.declared_bytes < 0 ? wave.samples : static_cast<std::uint32_t>(wave.declared_bytes));
  // Sample bytes cycle through 128..191, starting at the unsigned 8-bit midpoint.
  for (std::uint32_t i = 0; i < wave.samples; ++i) out.push_back(static_cast<char>(128 + (i % 64)));
  return out;
}

}  // namespace obelisk::sound::testing
