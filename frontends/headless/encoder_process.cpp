// Starting, feeding and waiting for the encoder process.
#include "frontends/headless/encoder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

extern char** environ;

namespace obelisk::headless {
namespace {

// The last line the encoder wrote that says something: its reason.
std::string LastLine(const std::string& log_path) {
  std::ifstream in(log_path);
  std::string line, last;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  }
  return last;
}

}  // namespace

EncoderProcess::~EncoderProcess() {
  if (pid_ > 0) {
    std::string ignored;
    Finish(&ignored);
  }
}

EncoderProcess::Start EncoderProcess::Launch(const std::vector<std::string>& args, bool pipe_input,
                                             const std::string& log_path, std::string* error) {
  log_path_ = log_path;
  // A write to an encoder that has gone must come back as an error, not end
  // obelisk with SIGPIPE before it can clean up and say why.
  signal(SIGPIPE, SIG_IGN);

  int fds[2] = {-1, -1};
  if (pipe_input && pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return Start::kFailed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe_input) {
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kEncoderProgram));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // A group of its own: Ctrl-C at the terminal reaches obelisk alone, which
  // then ends the encoder and removes what it wrote.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int rc = posix_spawnp(&pid_, kEncoderProgram, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_input) close(fds[0]);
  if (rc != 0) {
    pid_ = -1;
    if (pipe_input) close(fds[1]);
    if (rc == ENOENT) {
      *error = std::string(kEncoderProgram) + " is not installed (Debian package ffmpeg)";
      return Start::kMissing;
    }
    *error = std::string("cannot start ") + kEncoderProgram + ": " + std::strerror(rc);
    return Start::kFailed;
  }
  input_ = pipe_input ? fds[1] : -1;
  // A whole picture in the pipe at once: fewer turns between the two
  // processes (a larger size than the system allows is only refused).
  if (input_ >= 0) fcntl(input_, F_SETPIPE_SZ, 1 << 20);
  return Start::kRunning;
}

bool EncoderProcess::Write(const void* data, std::size_t bytes) {
  if (input_ < 0) return false;
  const auto* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = write(input_, p, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(input_);
      input_ = -1;
      return false;
    }
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

bool EncoderProcess::Finish(std::string* error) {
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ <= 0) return false;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::string reason = LastLine(log_path_);
  if (reason.empty()) {
    reason = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                 : "exit code " + std::to_string(WEXITSTATUS(status));
  }
  *error = std::string(kEncoderProgram) + " failed: " + reason;
  return false;
}

// kRunning here means it ran and ended with 0.
EncoderProcess::Start RunEncoder(const std::vector<std::string>& args, const std::string& log_path,
                                 std::string* error) {
  EncoderProcess process;
  const EncoderProcess::Start started = process.Launch(args, false, log_path, error);
  if (started != EncoderProcess::Start::kRunning) return started;
  return process.Finish(error) ? EncoderProcess::Start::kRunning : EncoderProcess::Start::kFailed;
}

}  // namespace obelisk::headless
