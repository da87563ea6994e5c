// The GL entry points: libepoxy on the desktop (it finds them under GLX or
// EGL), the WebGL2 context's OpenGL ES 3.0 functions in a browser page.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
