// The window's sound device is the front ends' shared one; this name stays
// for the window's own tests, which know it as AudioOutput.
#pragma once

#include "frontends/audio/host_audio.h"

namespace obelisk::window {

using AudioOutput = HostAudio;

}  // namespace obelisk::window
