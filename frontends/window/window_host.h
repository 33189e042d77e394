// The small PC's host in a desktop window: paces virtual time against the
// wall clock while it waits for host events, feeds the keys into the BIOS,
// shows each retrace's picture when it differs from what the window shows,
// and keeps the sound device in step with the kit.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frontends/audio/host_audio.h"
#include "frontends/pace.h"
#include "frontends/window/screenshot.h"
#include "frontends/window/key_translator.h"
#include "frontends/window/screen.h"
#include "platform/frame.h"
#include "platform/host.h"
#include "platform/render.h"

namespace obelisk::window {

// What a test sees of a window run; every call comes on the magazine's
// thread, from inside one of the machine's waits.
class WindowProbe {
 public:
  virtual ~WindowProbe() = default;
  // A new picture was just presented; `screen` can read it back.
  virtual void Presented(Screen& screen) = 0;
  // The program waits for a key: the keyboard buffer is empty, every host
  // event has been handled, no key is held and the newest picture is shown.
  virtual void Idle(Machine& machine, Screen& screen) = 0;
};

class WindowHost : public Host {
 public:
  // Messages (a screenshot written, or why not) go to `err`.
  WindowHost(Screen& screen, HostAudio& audio, std::ostream& err, WindowProbe* probe = nullptr);

  // The host has no sound system, for this reason: said when the program
  // starts a card (which then cannot answer).
  void SetNoSoundReason(std::string reason) { no_sound_reason_ = std::move(reason); }
  // Says it now if a card was started and it has not been said.
  void SayWhyNoSound(Machine& machine);
  ~WindowHost() override;

  // Sleeps until the wall clock has caught up with Machine::Now(), taking
  // host events meanwhile, then shows what changed. Closing the window
  // ends the program from here.
  void OnRetrace(Machine& machine) override;
  void OnKeyWait(Machine& machine) override;

  // The window was closed: the program is ending, no longer paced or shown.
  bool closed() const { return closed_; }

 private:
  using Clock = std::chrono::steady_clock;

  void Pace(Machine& machine);
  void Handle(Machine& machine, const SDL_Event& event);
  void Deliver(Machine& machine);
  void Draw(Machine& machine);
  void EndProgram(Machine& machine);
  void WriteScreenshot(Machine& machine, bool as_shown);
  void CopyText(Machine& machine);
  void SetFastForward(Machine& machine, bool on);
  void ShowTitle(Clock::time_point now);
  void Note(const std::string& note);
  Clock::time_point Due(const Machine& machine) const;

  Screen& screen_;
  HostAudio& audio_;
  std::ostream& err_;
  WindowProbe* probe_;
  KeyTranslator keys_;
  std::vector<KeyAction> actions_;

  WallPace pace_;
  // The fast-forward key is held: virtual time runs kFastForwardSpeed
  // times as fast, the sound is skipped, and pictures are shown at most
  // at the monitor's rate.
  bool fast_ = false;
  // A note in the title bar (where a screenshot went) until note_until_.
  std::string note_;
  Clock::time_point note_until_;
  std::string title_shown_;
  // Behind the wall clock: pictures are skipped so that it can catch up.
  bool lagging_ = false;
  Clock::time_point last_present_;
  // The program waits for a key and the picture stands (blinking aside):
  // the host sleeps at every fourth retrace only, running up to that many
  // frames ahead, and a key wakes it at once.
  bool key_wait_seen_ = false;
  bool presented_ = false;

  // The picture shown and what it was made from: the display's change
  // count and the blink phase (the cursor blinks every 8 frames and
  // blinking characters every 16, with nothing written). While nothing is
  // written the pictures of the four phases are kept, so a screen that
  // only blinks is rendered once a cycle, not at every blink.
  static constexpr std::size_t kBlinkPhases = 4;
  std::unique_ptr<Frame> frame_;
  std::array<Image, kBlinkPhases> phase_pictures_;
  std::array<std::vector<std::uint64_t>, kBlinkPhases> phase_row_hashes_;
  std::array<bool, kBlinkPhases> phase_rendered_{};
  std::uint64_t phase_generation_ = 0;
  bool have_picture_ = false;
  std::uint64_t shown_generation_ = 0;
  std::uint64_t shown_blink_phase_ = 0;
  bool redraw_ = false;

  std::string no_sound_reason_;
  bool no_sound_said_ = false;

  bool closing_ = false;  // asked for by the host
  bool closed_ = false;   // the program has been told
};

}  // namespace obelisk::window
