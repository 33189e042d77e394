// A WAV file of what the sound card played, for the headless front end's
// --audio-out and the music player.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/audio_ring.h"
#include "platform/file_replace.h"

namespace obelisk {

// A canonical 44-byte-header PCM file, written beside its name and put in
// place at Close (and by the destructor) with the sizes in its header; a
// write that fails leaves no file, or the old one as it was.
//
// A file has one format. The player knows it before the first sound; the
// headless front end opens its file before any card has started, so the
// file takes the format of the first sound written to it, and sound in
// another format later (the kit restarted with another card) is left out.
// A file that never got a format is a valid WAV with no samples.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False when the file cannot be created (the reason in `error`) or the
  // format is not PCM the kit makes (8 or 16 bits, 1 or 2 channels, a rate
  // above 0).
  bool Open(const std::filesystem::path& path, const AudioFormat& format, std::string* error = nullptr);
  // The format is that of the first sound written.
  bool Open(const std::filesystem::path& path, std::string* error = nullptr);
  // Bytes in the file's format.
  void Write(std::span<const std::uint8_t> bytes);
  // Bytes in `format`: left out when it is no PCM format (a card not
  // started yet) or not the file's.
  void Write(std::span<const std::uint8_t> bytes, const AudioFormat& format);
  // Moves everything waiting in the ring into the file.
  void Drain(AudioRing& ring);
  void Drain(AudioRing& ring, const AudioFormat& format);
  // False (with the reason in `error`) when a write failed on the way.
  bool Close(std::string* error = nullptr);

  bool is_open() const { return file_.is_open(); }
  std::uint64_t data_bytes() const { return data_bytes_; }
  // The rate is 0 while the file has no format yet.
  const AudioFormat& format() const { return format_; }

 private:
  bool Start(const std::filesystem::path& path, const AudioFormat& format, std::string* error);

  FileReplacement file_;
  AudioFormat format_;
  std::uint64_t data_bytes_ = 0;
};

}  // namespace obelisk
