// Finding out whether a graphics card draws, without loading OpenGL here.
#include "frontends/window/graphics_card.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace obelisk::window {
namespace {

// The child's answer must come within this; a desktop whose graphics
// driver takes longer to start is drawn by the processor.
constexpr int kProbeTimeoutMs = 5000;

// A graphics card a program may draw with shows as a render node the user
// can open (Linux's direct rendering manager).
bool RenderNodeOpens() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (!entry.path().filename().string().starts_with("renderD")) continue;
    const int fd = open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      return true;
    }
  }
  return false;
}

// In the child: the renderer SDL would choose, on a hidden window.
char ProbeRenderer() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return '0';
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
  if (!window) return '0';
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  const bool hardware = renderer && OnHardware(renderer);
  if (renderer) SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return hardware ? '1' : '0';
}

bool ProbeInChild() {
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(answer[0]);
    close(answer[1]);
    return false;
  }
  if (pid == 0) {
    // What the graphics libraries say while they start is not the
    // program's to show.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    const char result = ProbeRenderer();
    (void)!write(answer[1], &result, 1);
    _exit(0);
  }
  close(answer[1]);
  char result = '0';
  pollfd ready{answer[0], POLLIN, 0};
  const bool answered = poll(&ready, 1, kProbeTimeoutMs) == 1 && read(answer[0], &result, 1) == 1;
  close(answer[0]);
  if (!answered) kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return answered && result == '1';
}

}  // namespace

bool OnHardware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return false;
  if (!std::string_view(info.name).starts_with("opengl")) return true;
  constexpr unsigned kGlRenderer = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
  if (!name) return true;
  const std::string_view gl(reinterpret_cast<const char*>(name));
  for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"}) {
    if (gl.find(software) != std::string_view::npos) return false;
  }
  return true;
}

bool GraphicsCardPresent() {
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software && *software && std::string_view(software) != "0") return false;
  if (!RenderNodeOpens()) return false;
  return ProbeInChild();
}

}  // namespace obelisk::window
