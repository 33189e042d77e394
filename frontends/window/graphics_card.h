// Whether a graphics card can draw the window, found out before the
// window opens so that a desktop without one never loads OpenGL.
#pragma once

#include <SDL.h>

namespace obelisk::window {

// Whether `renderer` draws on real graphics hardware: SDL calls an OpenGL
// rasterized in software (llvmpipe and its kind) "accelerated" too, so the
// OpenGL renderer's name decides.
bool OnHardware(SDL_Renderer* renderer);

// Whether the graphics card path is worth trying on this desktop. The
// OpenGL libraries and a software rasterizer cost some 60 MB of memory
// once loaded, and stay loaded when the renderer is given up, so the
// question is answered before SDL's video starts here: no device node of
// a graphics card (a virtual display, a container, a machine without
// one) or LIBGL_ALWAYS_SOFTWARE means no; otherwise a short-lived child
// process opens a hidden window with SDL's renderer and tells whether it
// is hardware. Call it before SDL_Init: it forks.
bool GraphicsCardPresent();

}  // namespace obelisk::window
