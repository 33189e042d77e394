// The encoder as a child process: Debian's ffmpeg, fed raw pictures on its
// standard input. A separate process encodes on the second core while the
// small PC runs on the first, and needs nothing linked into obelisk.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace obelisk::headless {

// The program the capture runs: "ffmpeg", looked up on PATH.
inline constexpr const char* kEncoderProgram = "ffmpeg";

class EncoderProcess {
 public:
  enum class Start { kRunning, kMissing, kFailed };

  EncoderProcess() = default;
  ~EncoderProcess();
  EncoderProcess(const EncoderProcess&) = delete;
  EncoderProcess& operator=(const EncoderProcess&) = delete;

  // Starts the encoder with `args` (after the program name). With
  // `pipe_input` its standard input is a pipe that Write feeds, else
  // /dev/null. Its messages go to `log_path`.
  Start Launch(const std::vector<std::string>& args, bool pipe_input, const std::string& log_path,
               std::string* error);
  // False once the encoder no longer reads (it ended or failed).
  bool Write(const void* data, std::size_t bytes);
  // Closes its input and waits for it; true when it ended with 0. On
  // failure `error` holds the last line it wrote.
  bool Finish(std::string* error);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string log_path_;
};

// Runs the encoder to its end with no input: true when it ended with 0.
EncoderProcess::Start RunEncoder(const std::vector<std::string>& args, const std::string& log_path,
                                 std::string* error);

}  // namespace obelisk::headless
