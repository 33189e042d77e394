// Where screenshots go and the picture as shown.
#include "frontends/window/screenshot.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "frontends/window/scaler.h"

namespace obelisk::window {

std::string ScreenshotName(const std::tm& t, bool as_shown) {
  char name[64];
  // Both patterns expand to fixed-length names, well within the 64 bytes.
  std::strftime(name, sizeof name, as_shown ? "obelisk-%Y%m%d-%H%M%S-4x3.png" : "obelisk-%Y%m%d-%H%M%S.png", &t);
  return name;
}

namespace {

// The value of `key` in user-dirs.dirs: a line KEY="$HOME/Pictures" or
// KEY="/absolute/path", as xdg-user-dirs writes it.
std::optional<std::string> UserDirsValue(const std::string& text, std::string_view key, const std::string& home) {
  std::optional<std::string> found;
  std::size_t at = 0;
  while (at < text.size()) {
    // A last line with no newline ends at the end of the text.
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // The key must be followed directly by '=', so a longer key that begins with the same letters
    // is not taken.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
    line.remove_prefix(key.size() + 1);
    // Only a quoted value counts. It runs to the next quote, with no escapes read.
    if (line.size() < 2 || line.front() != '"') continue;
    const std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = line.substr(1, close - 1);
    std::string path;
    // A leading $HOME is replaced by the home folder, and the value is skipped when there is none.
    // Any other value that is not an absolute path is skipped.
    if (value.starts_with("$HOME")) {
      if (home.empty()) continue;
      path = home;
      value.remove_prefix(5);
    } else if (!value.starts_with("/")) {
      continue;
    }
    path += value;
    found = path;  // the last line of a key counts, as the shell reads it
  }
  return found;
}

// Trailing slashes are dropped but "/" itself is kept, so "/home/a/" and "/home/a" are the same
// folder.
bool SameFolder(std::string a, std::string b) {
  while (a.size() > 1 && a.back() == '/') a.pop_back();
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  return a == b;
}

}  // namespace

std::string ScreenshotFolder(const std::function<std::optional<std::string>(const char*)>& env,
                             const std::function<std::optional<std::string>(const std::string&)>& read_file) {
  const std::string home = env("HOME").value_or("");
  std::optional<std::string> pictures = env("XDG_PICTURES_DIR");
  // A set but empty variable counts as unset.
  if (!pictures || pictures->empty()) {
    pictures.reset();
    std::string config = env("XDG_CONFIG_HOME").value_or("");
    // A relative or empty XDG_CONFIG_HOME is ignored in favour of home + "/.config".
    if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
    if (!config.empty()) {
      if (const auto text = read_file(config + "/user-dirs.dirs")) pictures = UserDirsValue(*text, "XDG_PICTURES_DIR", home);
    }
  }
  // Falls back to the current folder when nothing absolute was found, or when the pictures folder
  // is the home folder.
  if (!pictures || pictures->empty() || pictures->front() != '/' || (!home.empty() && SameFolder(*pictures, home))) {
    return ".";
  }
  while (pictures->size() > 1 && pictures->back() == '/') pictures->pop_back();
  return *pictures + "/obelisk";
}

// The real environment, and the whole file read as bytes; nothing when it cannot be opened.
std::string ScreenshotFolder() {
  return ScreenshotFolder(
      [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
      },
      [](const std::string& path) -> std::optional<std::string> {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
      });
}

Image ShownPicture(const Image& image) {
  PictureScaler scaler;
  // A fresh scaler sized to 960 x 720, so it holds no state from the window's.
  scaler.Configure(image.width, image.height, kShownScreenshotWidth, kShownScreenshotHeight);
  std::vector<std::uint32_t> pixels;
  scaler.Draw(image, 0, image.height - 1, pixels);
  Image shown{kShownScreenshotWidth, kShownScreenshotHeight, {}};
  shown.rgb.resize(pixels.size() * 3);
  // Unpacks each 0x00RRGGBB word into three bytes, red first.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    shown.rgb[i * 3] = static_cast<std::uint8_t>(pixels[i] >> 16);
    shown.rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    shown.rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  return shown;
}

}  // namespace obelisk::window
