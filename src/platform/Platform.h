#pragma once
// The thin layer between the module and the operating system. Nothing outside this folder
// includes an operating-system header.
#include <cstdint>
#include <string>

namespace platform {

// Identifies the GL context current on this thread; null when there is none.
void* currentGLContext();

// One line on the debugger's output (stderr where there is no debugger channel).
void debuggerOutput(const char* line);

// Nanoseconds of a clock that never goes backwards; the origin is arbitrary.
int64_t monotonicNanoseconds();

// Nanoseconds since the Unix epoch.
int64_t wallClockNanoseconds();

// True and the value when the variable exists, whatever its value (empty included).
bool environmentVariable(const char* name, std::string* value);

} // namespace platform
