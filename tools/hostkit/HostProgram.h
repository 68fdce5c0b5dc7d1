#pragma once
// A GL program of the host's own, from a vertex and a fragment source; the shaders go once
// linked.
#include <GL/glew.h>

#include <string>

namespace hostkit {

// The linked program, or 0 with one line in *error naming `what` ("the window's", ...) and
// the driver's log.
GLuint BuildHostProgram(const char* vertexSource, const char* fragmentSource,
                        const std::string& what, std::string* error);

} // namespace hostkit
