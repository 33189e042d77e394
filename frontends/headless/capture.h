// --capture=FILE: a video of the run, each picture as the monitor shows it
// and the card's sound beside it, on virtual time.
//
// Pictures are the frames the display takes at the end of each vertical
// retrace. Output frame i stands for the instant i / fps of virtual time and
// shows the last frame completed at or before it (before the first retrace,
// black); at the display's own rate that is one frame for each display
// frame, at lower rates a frame is left out, never blended. The sound is
// silence from time 0 until the card starts, then every sample the card put
// out, in the format of its first start; it is cut or padded at the end to
// the pictures' length.
//
// The encoder is Debian's ffmpeg as a child process: raw pictures go
// through a pipe while the run goes on, the sound into a file beside the
// target, and a second short ffmpeg run puts both into the target's
// container. Everything is written under temporary names in the target's
// folder and renamed to the target only when complete.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/headless/encoder_process.h"
#include "frontends/headless/picture_scaler.h"
#include "platform/audio_ring.h"
#include "platform/clock.h"
#include "platform/frame.h"

namespace obelisk::headless {

// sysexits.h: the encoder is missing or failed.
inline constexpr int kExitEncoderUnavailable = 69;

enum class CaptureFormat { kMkv, kMp4, kWebm, kGif };

struct CaptureSettings {
  std::string path;
  CaptureFormat format = CaptureFormat::kMkv;
  int width_px = 720, height_px = 400;
  // Output frames a second, as a fraction.
  std::uint32_t fps_num = 0, fps_den = 1;
  Ticks limit = 0;  // 0: until the run ends
};

// From the host options (--capture, --capture-size, --capture-fps,
// --capture-seconds): false with the reason for a usage error.
bool ParseCaptureSettings(const HostOptions& options, CaptureSettings& settings, std::string* error);

class Capture {
 public:
  explicit Capture(CaptureSettings settings);
  ~Capture();  // removes what an unfinished capture left
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Makes the temporary files and starts the encoder. On failure `error`
  // holds one line and the result says which exit code it calls for.
  enum class Status { kOk, kCannotCreate, kEncoderUnavailable };
  Status Open(std::string* error);

  // The frame the display took at the end of a retrace at `now`. False
  // when the encoder no longer takes pictures; Failure() then says why.
  bool OnFrame(std::shared_ptr<const Frame> frame, Ticks now);
  std::string Failure();
  // Bytes the card put out, in `format`, from a start at `card_start`.
  void OnSound(std::span<const std::uint8_t> bytes, const AudioFormat& format, Ticks card_start);
  // The run ended at `end`: the last frames, the sound, the container, the
  // rename. The error is the encoder's.
  Status Finish(Ticks end, std::string* error);

  const CaptureSettings& settings() const { return settings_; }
  std::uint64_t frames_written() const { return frames_written_; }
  std::uint64_t sound_frames_written() const { return sound_frames_; }

 private:
  Ticks InstantOf(std::uint64_t output_frame) const;
  bool EmitUntil(Ticks t);
  const std::vector<std::uint8_t>& ShownPicture();
  std::size_t PictureBytes() const;
  void PadSound(std::uint64_t until_frame);
  void RemoveTemporaries();

  CaptureSettings settings_;
  std::string video_tmp_, sound_tmp_, final_tmp_, log_tmp_;
  EncoderProcess encoder_;
  bool encoder_failed_ = false;
  bool finished_ = false;

  std::uint64_t frames_written_ = 0;
  std::shared_ptr<const Frame> shown_;
  bool shown_drawn_ = false;
  std::shared_ptr<const Frame> drawn_;  // the frame picture_ was drawn from
  Image rendered_;
  std::vector<std::uint8_t> picture_;  // what the encoder is fed
  PictureScaler scaler_;
  YuvPictureScaler yuv_scaler_;

  FILE* sound_file_ = nullptr;
  std::optional<AudioFormat> sound_format_;
  std::optional<Ticks> card_start_;
  std::uint64_t sound_frames_ = 0;
};

}  // namespace obelisk::headless
