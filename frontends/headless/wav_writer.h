// --audio-out: what the sound card plays, written as a WAV file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/audio_ring.h"
#include "platform/file_replace.h"

namespace obelisk::headless {

// Takes the kit's output ring on the magazine's own thread (at every
// retrace and at the end of the run). The file keeps the format of the
// first sound the card made; output in another format after a restart of
// the kit with a different card is left out. A run in which no card
// started writes a valid WAV with no samples.
class WavWriter {
 public:
  bool Open(const std::string& path, std::string* error);
  void Drain(AudioRing& ring, const AudioFormat& format);
  // Bytes already taken from the ring, in `format`.
  void Write(std::span<const std::uint8_t> bytes, const AudioFormat& format);
  // Fills in the sizes in the header and puts the file in place; false
  // when it could not be written completely, and then no file is left (or
  // the one that held the name before stays as it was).
  bool Close(std::string* error);

 private:
  void WriteHeader();

  FileReplacement out_;
  AudioFormat format_{};
  bool have_format_ = false;
  std::uint64_t data_bytes_ = 0;
};

}  // namespace obelisk::headless
