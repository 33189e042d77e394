// The capture: pictures on virtual time into the encoder, the card's sound
// beside them, the container and the rename at the end.
#include "frontends/headless/capture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "platform/vga.h"

namespace obelisk::headless {
namespace {

namespace fs = std::filesystem;

// The display's own rate: the dot clock over the dots of a frame.
constexpr std::uint64_t kDisplayFpsNum = DisplayTiming::kDotClockHz;
// The display's frame rate as the fraction dot clock over dots per frame; ParseCaptureSettings
// reduces it by the greatest common divisor before storing it as the output rate.
constexpr std::uint64_t kDisplayFpsDen = DisplayTiming::kDotsPerLine * DisplayTiming::kLinesPerFrame;

// What a capture without a card that ever started carries: silence in the
// card's richest format.
constexpr AudioFormat kSilentFormat{44100, 2, 16};

// Lowers only ASCII letters, so the extension check accepts ".MKV" or ".Mp4" as well as the
// lower-case forms.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// Succeeds only when the whole text is one integer: "640" passes, while "640a" (the parse stops
// early) and "" (nothing parses) fail.
bool ParseWhole(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Seconds as a decimal number ("90", "2.5") to ticks; false when it is not
// one or is not above zero.
bool ParseSeconds(std::string_view text, Ticks& ticks) {
  // Whole seconds and up to six decimals are kept apart so the fraction is turned into ticks with
  // one rounding at the end.
  std::uint64_t whole = 0, fraction = 0, scale = 1;
  bool digits = false, point = false;
  for (char c : text) {
    // Only the first point is taken; a second one falls through to the rejecting branch, so
    // "1.2.3" fails.
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (!point) {
        whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        // Caps the whole seconds so that whole * kTimerInputHz is kept from overflowing.
        if (whole > 10'000'000) return false;
      } else if (scale < 1'000'000) {
        // Decimals past the sixth are still checked as digits but add nothing, since scale stops
        // growing at one million.
        fraction = fraction * 10 + static_cast<std::uint64_t>(c - '0');
        scale *= 10;
      }
    } else {
      return false;
    }
  }
  if (!digits) return false;
  // Rounds the fraction to the nearest tick: "2.5" gives whole 2, fraction 5, scale 10, so ticks =
  // 2 * Hz + (5 * Hz + 5) / 10; "0" and "0.0" give zero and are refused.
  ticks = whole * kTimerInputHz + (fraction * kTimerInputHz + scale / 2) / scale;
  return ticks > 0;
}

// Whether two frames make the same picture: the same display state, and the
// same phase of the cursor's blink (8 frames) and the characters' (16).
bool SamePicture(const Frame& a, const Frame& b) {
  // Frames 8 and 15 share both blink phases (8/8 = 15/8 = 1, 8/16 = 15/16 = 0), while frames 7 and
  // 8 differ in the cursor's phase and count as different pictures.
  return a.graphics == b.graphics && (a.number / 8) % 2 == (b.number / 8) % 2 &&
         (a.number / 16) % 2 == (b.number / 16) % 2 && a.char_map_select == b.char_map_select &&
         a.start_address == b.start_address && a.preset_row_scan == b.preset_row_scan &&
         a.max_scan_line == b.max_scan_line && a.line_compare == b.line_compare &&
         a.cursor_address == b.cursor_address && a.cursor_start == b.cursor_start && a.cursor_end == b.cursor_end &&
         a.cursor_disabled == b.cursor_disabled && a.blink_enabled == b.blink_enabled &&
         a.attribute_palette == b.attribute_palette && a.dac == b.dac && a.teletype_cells == b.teletype_cells &&
         a.framebuffer == b.framebuffer && a.text == b.text && a.font == b.font;
}

}  // namespace

// Each error path sets *error and returns false in one expression, so `error` must not be null.
bool ParseCaptureSettings(const HostOptions& options, CaptureSettings& s, std::string* error) {
  if (options.capture.empty()) {
    // Size, rate or length given without --capture is reported as such rather than as a plain
    // missing --capture.
    for (const auto* given : {&options.capture_size, &options.capture_fps, &options.capture_seconds}) {
      if (!given->empty()) return *error = "--capture-size, --capture-fps and --capture-seconds need --capture", false;
    }
    return *error = "no --capture given", false;
  }
  s.path = options.capture;
  const std::string ext = Lower(fs::path(s.path).extension().string());
  if (ext == ".mkv") s.format = CaptureFormat::kMkv;
  else if (ext == ".mp4") s.format = CaptureFormat::kMp4;
  else if (ext == ".webm") s.format = CaptureFormat::kWebm;
  else if (ext == ".gif") s.format = CaptureFormat::kGif;
  else return *error = "--capture: the file name must end in .mkv, .mp4, .webm or .gif", false;

  // For sharing, 4:2:0 halves the colour resolution: the picture is
  // enlarged first so coloured text stays legible.
  const bool mp4 = s.format == CaptureFormat::kMp4;
  const std::string& size = options.capture_size;
  // No size on an .mp4 means the enlarged 1440x1080; an explicit "4:3" gives 1440x1080 for .mp4
  // and 960x720 for the others; no size on the other formats falls to native 720x400.
  if (size.empty() ? mp4 : size == "4:3") {
    s.width_px = mp4 ? 1440 : 960;
    s.height_px = mp4 ? 1080 : 720;
  } else if (size.empty() || size == "native") {
    s.width_px = 720;
    s.height_px = 400;
  } else {
    // Splits at the first lower-case 'x': "640x480" gives 640 and 480; "640X480" or "640" has no
    // split and is refused.
    const std::size_t x = size.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !ParseWhole(std::string_view(size).substr(0, x), w) ||
        !ParseWhole(std::string_view(size).substr(x + 1), h) || w < 16 || h < 16 || w > 7680 || h > 4320) {
      return *error = "--capture-size wants native, 4:3 or WIDTHxHEIGHT (16x16 to 7680x4320)", false;
    }
    // 4:2:0 stores colour at half width and height, so both sides must divide by two.
    if (mp4 && (w % 2 || h % 2)) return *error = "--capture-size: an .mp4 needs an even width and height", false;
    s.width_px = w;
    s.height_px = h;
  }

  // A GIF's delays are whole hundredths and players stretch those under
  // two, so its default is every second display frame.
  const std::string fps = options.capture_fps.empty() ? (s.format == CaptureFormat::kGif ? "35" : "70")
                                                      : options.capture_fps;
  // "70" stands for the display's exact rate rather than a rounded 70.
  if (fps == "70" || fps == "70.086") {
    const std::uint64_t g = std::gcd(kDisplayFpsNum, kDisplayFpsDen);
    s.fps_num = static_cast<std::uint32_t>(kDisplayFpsNum / g);
    s.fps_den = static_cast<std::uint32_t>(kDisplayFpsDen / g);
  } else if (fps == "60" || fps == "35" || fps == "30" || fps == "25") {
    // stoi cannot fail here: fps is one of the four whole numbers just matched.
    s.fps_num = static_cast<std::uint32_t>(std::stoi(fps));
    s.fps_den = 1;
  } else {
    return *error = "--capture-fps wants 70, 60, 35, 30 or 25", false;
  }

  // Zero leaves the capture unbounded; a parsed limit is always above zero.
  s.limit = 0;
  if (!options.capture_seconds.empty() && !ParseSeconds(options.capture_seconds, s.limit)) {
    return *error = "--capture-seconds wants a number of seconds above 0", false;
  }
  return true;
}

// The temporaries are hidden names in the target's own folder, tagged with the process id:
// "out/clip.mp4" under pid 1234 gives "out/.clip.mp4.1234.video.mkv" and so on, so two runs on one
// target do not share files.
Capture::Capture(CaptureSettings settings) : settings_(std::move(settings)) {
  const fs::path target(settings_.path);
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string stem = (dir / ("." + target.filename().string() + "." + std::to_string(getpid()))).string();
  video_tmp_ = stem + ".video.mkv";
  sound_tmp_ = stem + ".sound";
  final_tmp_ = stem + ".part";
  log_tmp_ = stem + ".log";
}

// A capture that never reached Finish still closes its encoder, with its message dropped;
// afterwards every temporary is removed, and after a successful rename the final one is already
// gone.
Capture::~Capture() {
  if (!finished_) {
    std::string ignored;
    encoder_.Finish(&ignored);
  }
  if (sound_file_) std::fclose(sound_file_);
  RemoveTemporaries();
}

void Capture::RemoveTemporaries() {
  std::error_code ec;
  // The error_code form makes a file that was never made no error.
  for (const std::string* p : {&video_tmp_, &sound_tmp_, &final_tmp_, &log_tmp_}) fs::remove(*p, ec);
}

Capture::Status Capture::Open(std::string* error) {
  std::error_code ec;
  if (fs::is_directory(settings_.path, ec)) {
    *error = "cannot create " + settings_.path + ": it is a folder";
    return Status::kCannotCreate;
  }
  // The encoder's messages, and the proof that the folder takes files.
  FILE* log = std::fopen(log_tmp_.c_str(), "wb");
  if (!log) {
    *error = "cannot create " + settings_.path + ": " + std::strerror(errno);
    return Status::kCannotCreate;
  }
  std::fclose(log);
  const bool gif = settings_.format == CaptureFormat::kGif;
  if (!gif) {
    sound_file_ = std::fopen(sound_tmp_.c_str(), "wb");
    if (!sound_file_) {
      *error = "cannot create " + settings_.path + ": " + std::strerror(errno);
      return Status::kCannotCreate;
    }
  }

  // Video for sharing gets its Y'CbCr planes from here, converted only when
  // the picture changes; the lossless and GIF forms take RGB.
  const char* pixels = settings_.format == CaptureFormat::kMp4    ? "yuv420p"
                       : settings_.format == CaptureFormat::kWebm ? "yuv444p"
                                                                  : "rgb24";
  // Raw pictures arrive on the child's standard input at the chosen size and rate.
  std::vector<std::string> args = {
      "-hide_banner", "-nostats", "-loglevel", "error", "-y",
      "-f", "rawvideo", "-pix_fmt", pixels,
      "-video_size", std::to_string(settings_.width_px) + "x" + std::to_string(settings_.height_px),
      "-framerate", std::to_string(settings_.fps_num) + "/" + std::to_string(settings_.fps_den),
      "-i", "pipe:0"};
  if (settings_.format == CaptureFormat::kMp4 || settings_.format == CaptureFormat::kWebm) {
    // Inserted before "-i pipe:0" so they describe the raw input: limited range, BT.709 matrix,
    // matching what YuvPictureScaler produces.
    args.insert(args.end() - 2, {"-color_range", "tv", "-colorspace", "bt709"});
  }
  // Colour video is told that its matrix is BT.709, as players assume for
  // anything of this size and larger.
  const std::vector<std::string> bt709 = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                          "-color_trc", "bt709"};
  switch (settings_.format) {
    case CaptureFormat::kMkv:
      // Lossless: x264 coding the RGB planes themselves at quantiser 0.
      args.insert(args.end(), {"-c:v", "libx264rgb", "-qp", "0", "-preset", "ultrafast"});
      break;
    case CaptureFormat::kMp4:
      args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"});
      args.insert(args.end(), bt709.begin(), bt709.end());
      break;
    case CaptureFormat::kWebm:
      args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                               "-crf", "30", "-b:v", "0"});
      args.insert(args.end(), bt709.begin(), bt709.end());
      break;
    // A GIF has no sound, so its encoder writes straight to the final temporary and Finish goes on
    // to the rename.
    case CaptureFormat::kGif:
      // One palette for the whole clip, made from every picture in it.
      args.insert(args.end(), {"-vf",
                               "split[a][b];[a]palettegen=stats_mode=full[p];"
                               "[b][p]paletteuse=dither=none:diff_mode=rectangle",
                               "-loop", "0", "-f", "gif", final_tmp_});
      break;
  }
  // The other formats write silent video to a Matroska temporary; Finish later joins it with the
  // sound.
  if (!gif) args.insert(args.end(), {"-an", "-f", "matroska", video_tmp_});

  // A missing program and a failed start both call for the same exit.
  switch (encoder_.Launch(args, true, log_tmp_, error)) {
    case EncoderProcess::Start::kRunning:
      return Status::kOk;
    case EncoderProcess::Start::kMissing:
    case EncoderProcess::Start::kFailed:
      break;
  }
  return Status::kEncoderUnavailable;
}

// Exact: instant i is i * den / num seconds, in whole ticks rounded down
// (64 bits hold it for years of frames).
Ticks Capture::InstantOf(std::uint64_t i) const {
  // At 30/1 fps, output frame 30 falls on exactly one second, kTimerInputHz ticks.
  return i * settings_.fps_den * kTimerInputHz / settings_.fps_num;
}

bool Capture::OnFrame(std::shared_ptr<const Frame> frame, Ticks now) {
  // Instants before `now` still show the previous frame; the first instant at or after `now` shows
  // the new one, so each output frame shows the last frame completed at or before it.
  if (!EmitUntil(now)) return false;
  shown_ = std::move(frame);
  shown_drawn_ = false;
  return true;
}

bool Capture::EmitUntil(Ticks t) {
  // Once a write has failed, every later call refuses at once.
  if (encoder_failed_) return false;
  for (;;) {
    const Ticks instant = InstantOf(frames_written_);
    // At 30 fps with a one-second limit, frames 0 to 29 are written and frame 30, whose instant
    // equals the limit, is not.
    if (instant >= t || (settings_.limit && instant >= settings_.limit)) return true;
    const std::vector<std::uint8_t>& picture = ShownPicture();
    if (!encoder_.Write(picture.data(), picture.size())) {
      encoder_failed_ = true;
      return false;
    }
    ++frames_written_;
  }
}

std::size_t Capture::PictureBytes() const {
  const std::size_t plane = static_cast<std::size_t>(settings_.width_px) * settings_.height_px;
  // At 1440x1080 a 4:2:0 picture is 1,555,200 luma bytes plus two quarter planes of 388,800,
  // 2,332,800 in all; 4:4:4 and RGB take three bytes a pixel.
  return settings_.format == CaptureFormat::kMp4 ? plane + 2 * (plane / 4) : plane * 3;
}

const std::vector<std::uint8_t>& Capture::ShownPicture() {
  const std::size_t bytes = PictureBytes();
  if (!shown_) {
    // The monitor before the first frame: black.
    const std::vector<std::uint8_t> black(static_cast<std::size_t>(settings_.width_px) * settings_.height_px * 3, 0);
    // The black is converted, so in Y'CbCr it is video black rather than zero bytes.
    if (settings_.format == CaptureFormat::kMp4) RgbToYuv420(black, settings_.width_px, settings_.height_px, picture_);
    else if (settings_.format == CaptureFormat::kWebm) RgbToYuv444(black, settings_.width_px, settings_.height_px, picture_);
    else picture_ = black;
    return picture_;
  }
  // One frame held over many output instants is drawn once; OnFrame clears the flag for each new
  // frame.
  if (shown_drawn_) return picture_;
  shown_drawn_ = true;
  // Most frames show what the one before showed: only new pictures are
  // drawn and enlarged again.
  if (drawn_ && picture_.size() == bytes && SamePicture(*shown_, *drawn_)) return picture_;
  // drawn_ changes only when a picture is really drawn, so the comparison is always against what
  // picture_ holds.
  drawn_ = shown_;
  RenderFrame(*shown_, rendered_);
  switch (settings_.format) {
    case CaptureFormat::kMp4:
    case CaptureFormat::kWebm:
      yuv_scaler_.Scale(rendered_, settings_.width_px, settings_.height_px, settings_.format == CaptureFormat::kMp4,
                        picture_);
      break;
    case CaptureFormat::kMkv:
    case CaptureFormat::kGif:
      scaler_.Scale(rendered_, settings_.width_px, settings_.height_px, picture_);
      break;
  }
  return picture_;
}

void Capture::OnSound(std::span<const std::uint8_t> bytes, const AudioFormat& format, Ticks card_start) {
  // Without a sound file (GIF), with an empty format or with no bytes, nothing is recorded; the
  // first usable format becomes the file's for good.
  if (!sound_file_ || format.rate_hz == 0 || format.frame_bytes() == 0 || bytes.empty()) return;
  if (!sound_format_) sound_format_ = format;
  const AudioFormat& kept = *sound_format_;
  if (card_start_ != card_start) {
    // Silence from time 0 (or the card's last stop) up to this start.
    card_start_ = card_start;
    // A start at 2 seconds at 44100 Hz pads the file with silence up to frame 88,200.
    PadSound(card_start * kept.rate_hz / kTimerInputHz);
  }
  // Bytes of a trailing partial frame are dropped.
  const std::uint64_t frames = bytes.size() / format.frame_bytes();
  // Sound in another format keeps its duration as silence at the kept rate: 1000 frames at 22050
  // Hz against a kept 44100 Hz become 2000 silent frames.
  if (format == kept) {
    std::fwrite(bytes.data(), format.frame_bytes(), frames, sound_file_);
    sound_frames_ += frames;
  } else {
    // A later start on another card: its time is kept, as silence.
    PadSound(sound_frames_ + frames * kept.rate_hz / format.rate_hz);
  }
}

void Capture::PadSound(std::uint64_t until_frame) {
  if (!sound_format_ || until_frame <= sound_frames_) return;
  const AudioFormat& f = *sound_format_;
  // Silence is 0x80 for unsigned 8-bit samples and 0 for signed 16-bit; it is written 4096 frames
  // at a time.
  const std::vector<std::uint8_t> silence(std::size_t{4096} * f.frame_bytes(), f.bits == 8 ? 0x80 : 0x00);
  while (sound_frames_ < until_frame) {
    const std::uint64_t n = std::min<std::uint64_t>(until_frame - sound_frames_, 4096);
    std::fwrite(silence.data(), f.frame_bytes(), n, sound_file_);
    sound_frames_ += n;
  }
}

std::string Capture::Failure() {
  std::string error;
  // Marked finished so the destructor does not close the encoder a second time.
  finished_ = true;
  if (encoder_.Finish(&error) || error.empty()) error = std::string(kEncoderProgram) + " stopped reading the pictures";
  return error;
}

Capture::Status Capture::Finish(Ticks end, std::string* error) {
  finished_ = true;
  // The remaining pictures go in before the encoder's input is closed, so the video reaches `end`.
  const bool pictures_ok = EmitUntil(end);
  std::string encoder_error;
  const bool encoded = encoder_.Finish(&encoder_error);
  if (!pictures_ok || !encoded) {
    *error = encoder_error.empty() ? std::string(kEncoderProgram) + " stopped reading the pictures" : encoder_error;
    return Status::kEncoderUnavailable;
  }

  if (settings_.format != CaptureFormat::kGif) {
    if (!sound_format_) sound_format_ = kSilentFormat;
    const AudioFormat f = *sound_format_;
    // The sound's length is the pictures': the card renders only up to its
    // last poll, at most one poll before the end.
    const std::uint64_t wanted =
        (frames_written_ * settings_.fps_den * f.rate_hz + settings_.fps_num / 2) / settings_.fps_num;
    // At 30/1 fps, 70 written frames at 44100 Hz want (70 * 44100 + 15) / 30 = 102,900 sound
    // frames.
    PadSound(wanted);
    // Flushed before the cut so that no buffered bytes land past the new end of the file.
    std::fflush(sound_file_);
    if (sound_frames_ > wanted) {
      if (ftruncate(fileno(sound_file_), static_cast<off_t>(wanted * f.frame_bytes())) != 0) {
        *error = "cannot write " + sound_tmp_ + ": " + std::strerror(errno);
        return Status::kCannotCreate;
      }
      sound_frames_ = wanted;
    }
    const bool written = std::ferror(sound_file_) == 0;
    std::fclose(sound_file_);
    sound_file_ = nullptr;
    if (!written) {
      *error = "cannot write " + sound_tmp_;
      return Status::kCannotCreate;
    }

    // The raw sound file has no header, so its sample type, rate and channels are given here; the
    // video stream is copied as it is.
    std::vector<std::string> args = {"-hide_banner", "-nostats", "-loglevel", "error", "-y",
                                     "-i", video_tmp_,
                                     "-f", f.bits == 8 ? "u8" : "s16le",
                                     "-ar", std::to_string(f.rate_hz),
                                     "-ac", std::to_string(f.channels),
                                     "-i", sound_tmp_,
                                     "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy"};
    switch (settings_.format) {
      case CaptureFormat::kMkv:
        args.insert(args.end(), {"-c:a", "flac", "-f", "matroska"});
        break;
      case CaptureFormat::kMp4:
        // The lossy sound is resampled to 48000 Hz whatever the card's rate.
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-movflags", "+faststart", "-f", "mp4"});
        break;
      case CaptureFormat::kWebm:
        args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k", "-ar", "48000", "-f", "webm"});
        break;
      case CaptureFormat::kGif:
        break;
    }
    args.push_back(final_tmp_);
    // Any result but a run that went through counts as an unavailable encoder.
    if (RunEncoder(args, log_tmp_, error) != EncoderProcess::Start::kRunning) return Status::kEncoderUnavailable;
  }

  std::error_code ec;
  // The target appears only here, complete; a failed capture never leaves a partial file under its
  // name.
  fs::rename(final_tmp_, settings_.path, ec);
  if (ec) {
    *error = "cannot create " + settings_.path + ": " + ec.message();
    return Status::kCannotCreate;
  }
  return Status::kOk;
}

}  // namespace obelisk::headless
