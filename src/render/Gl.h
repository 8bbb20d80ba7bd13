#pragma once
// The OpenGL 3.3 core entry points. On Linux the GL library exports them all, so they are
// declared by the system headers with prototypes and linked directly.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace vx::render {

// A compiled and linked program from vertex and fragment source; 0 and `error` set on failure.
GLuint BuildProgram(const char* vertex, const char* fragment, std::string* error);

}  // namespace vx::render
