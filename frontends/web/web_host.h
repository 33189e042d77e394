// The small PC's host in a browser page: paces virtual time against the
// page's clock while the browser has its turn, feeds the page's keys into
// the BIOS through the window's key tables, draws each retrace's picture
// on the canvas when it changed, hands the card's output to the audio
// worklet and keeps SOUND.CFG in the browser's storage.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "frontends/window/key_translator.h"
#include "platform/frame.h"
#include "platform/host.h"
#include "platform/render.h"

namespace obelisk::web {

// In lock-step mode (for tests) virtual time stands still while the
// program waits for a key with an empty buffer, until the page brings
// one: a step of the page then meets a step of a headless script at the
// same virtual instant, so pictures and sound can be compared exactly.
class WebHost : public Host {
 public:
  // The page's event that says every key was let go (the page lost the
  // keyboard); the others are SDL's key and text events.
  static constexpr std::uint32_t kReleaseAll = 1;

  // `stored_file`: the file kept in the browser's storage (SOUND.CFG).
  explicit WebHost(std::filesystem::path stored_file);
  ~WebHost() override;

  void OnRetrace(Machine& machine) override;
  void OnKeyWait(Machine& machine) override;

  // After the program ended: its last screen and the last of its sound.
  void Finish(Machine& machine);

 private:
  void Pace(Machine& machine);
  void TakeEvents();
  void Deliver(Machine& machine);
  void Draw(Machine& machine, bool now);
  void Present(std::size_t phase);
  void FollowAudio(Machine& machine);
  void KeepStoredFile();
  double Due(const Machine& machine) const;

  window::KeyTranslator keys_;
  std::vector<window::KeyAction> actions_;
  bool lockstep_;

  // Virtual time anchor_ticks_ is due at page time anchor_ms_.
  bool anchored_ = false;
  double anchor_ms_ = 0;
  std::uint64_t anchor_ticks_ = 0;
  double last_turn_ms_ = 0;
  bool key_wait_seen_ = false;
  // Lock-step: when the current key wait began, and when the last retrace
  // ended (a key wait is shown once one ends inside it).
  std::optional<Ticks> key_wait_since_;
  Ticks last_retrace_ = 0;
  bool written_ = false;  // the display changed at the last retrace

  static constexpr std::size_t kBlinkPhases = 4;
  std::unique_ptr<Frame> frame_;  // the display as it stands
  // Each blink phase's picture, the frame it was last rendered from (none
  // before the first), whether that frame is of the current display
  // generation, and the scan lines where the picture may differ from what
  // the canvas shows.
  std::array<Image, kBlinkPhases> phase_pictures_;
  std::array<std::unique_ptr<Frame>, kBlinkPhases> phase_frames_;
  std::array<bool, kBlinkPhases> phase_current_{};
  std::array<DrawnLines, kBlinkPhases> phase_unsent_;
  Image canvas_;  // what the page's canvas shows
  std::vector<std::uint8_t> canvas_rgba_;  // the same as the canvas takes it
  std::uint64_t phase_generation_ = 0;
  bool have_picture_ = false;
  std::uint64_t shown_generation_ = 0;
  std::uint64_t shown_blink_phase_ = 0;

  // The card's output format the page plays; audio_ok_ false when the
  // page has no audio device for it.
  std::uint32_t audio_rate_ = 0;
  std::uint16_t audio_channels_ = 0, audio_bits_ = 0;
  bool audio_ok_ = false;
  std::vector<std::uint8_t> audio_chunk_;

  std::filesystem::path stored_file_;
  std::filesystem::file_time_type stored_time_{};
  std::uintmax_t stored_size_ = 0;
  bool stored_exists_ = false;
  std::uint64_t frames_since_check_ = 0;
};

}  // namespace obelisk::web
