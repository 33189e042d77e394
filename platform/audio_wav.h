// A WAV file of what the sound card played, for the headless front end's
// --audio-out and the music player.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/audio_ring.h"
#include "platform/file_replace.h"

namespace obelisk {

// A canonical 44-byte-header PCM file, written beside its name and put in
// place at Close (and by the destructor) with the sizes in its header; a
// write that fails leaves no file, or the old one as it was.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False when the file cannot be created or the format is not PCM the
  // kit makes (8 or 16 bits, 1 or 2 channels, a rate above 0).
  bool Open(const std::filesystem::path& path, const AudioFormat& format);
  void Write(std::span<const std::uint8_t> bytes);
  // Moves everything waiting in the ring into the file.
  void Drain(AudioRing& ring);
  bool Close();  // false when a write failed on the way

  bool is_open() const { return file_.is_open(); }
  std::uint64_t data_bytes() const { return data_bytes_; }
  const AudioFormat& format() const { return format_; }

 private:
  FileReplacement file_;
  AudioFormat format_;
  std::uint64_t data_bytes_ = 0;
};

}  // namespace obelisk
