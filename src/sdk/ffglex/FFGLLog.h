#pragma once
#include "zyth/FFGLTypes.h"

namespace ffglex {

// Writes one message as one line. Line breaks inside the message become spaces so that a
// multi-line GL info log stays one line. A line repeated within LogThrottle's interval is held
// back. The line goes to the host's log callback when the host gave one; otherwise to the
// debugger output and, through the line writer, to standard output: never may a log line make
// the caller wait.
void FFGLLog(const char* message);

// The host's log function (SetLogCallback); null goes back to the module's own output.
void SetHostLogCallback(FFLogCallback callback);

} // namespace ffglex
