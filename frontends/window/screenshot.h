// Screenshots: their names, the folder they go to, and the picture as the
// monitor shows it.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "platform/render.h"

namespace obelisk::window {

// obelisk-YYYYMMDD-HHMMSS.png for a screenshot taken at local time `t`;
// obelisk-YYYYMMDD-HHMMSS-4x3.png for the picture as shown.
std::string ScreenshotName(const std::tm& t, bool as_shown = false);

// The folder screenshots go to: $XDG_PICTURES_DIR/obelisk, the pictures
// folder taken from the environment, else from user-dirs.dirs in
// $XDG_CONFIG_HOME (default ~/.config); the current folder when neither
// names one (or it names the home folder itself, which is how a desktop
// turns it off). `env` reads the environment and `read_file` a whole file
// (nothing when it cannot), so tests can bring their own.
std::string ScreenshotFolder(const std::function<std::optional<std::string>(const char*)>& env,
                             const std::function<std::optional<std::string>(const std::string&)>& read_file);
std::string ScreenshotFolder();

// The size the picture as shown is saved at: the 4:3 of a VGA monitor,
// 960 x 720, whichever mode the display is in.
inline constexpr int kShownScreenshotWidth = 960, kShownScreenshotHeight = 720;
// The picture as shown: `image` enlarged to 4:3 with the window's own
// sharp scaler.
Image ShownPicture(const Image& image);

}  // namespace obelisk::window
