#pragma once

namespace ffglex {

// Writes one message as one line to the debugger output and to standard output. Line
// breaks inside the message become spaces so that a multi-line GL info log stays one line.
void FFGLLog(const char* message);

} // namespace ffglex
