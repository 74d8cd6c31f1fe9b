// The browser build's GL header: WebGL 2 is OpenGL ES 3.0, whose functions emscripten links
// directly, so no loader is needed. Only this build has this folder on its include path.
#pragma once

#include <GLES3/gl3.h>
