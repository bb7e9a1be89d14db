#pragma once
// The web build's stand-in for libepoxy: the browser's WebGL 2 is OpenGL ES 3.0, whose
// functions Emscripten links directly, so there is nothing to load, only the version to read.
#include <GLES3/gl3.h>

#include <stdio.h>

// "OpenGL ES 3.0 (WebGL 2.0 ...)" gives 30, as libepoxy would for an ES 3.0 context.
static inline int epoxy_gl_version(void) {
    const char* v = (const char*)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (!v || sscanf(v, "OpenGL ES %d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}
