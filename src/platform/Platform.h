#pragma once
// The thin layer between the module and the operating system. Nothing outside this folder
// includes an operating-system header.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Identifies the GL context current on this thread; null when there is none.
void* currentGLContext();

// One line on the debugger's output, without waiting. False where the system has no debugger
// channel (POSIX): the caller then writes the line to standard error.
bool debuggerOutput(const char* line);

enum class StandardStream { Output, Error };

// Appends one line to the standard output or error stream without ever waiting: what the
// stream cannot take at once (a full pipe nobody reads) is dropped. False when nothing or
// only part of the line was written.
bool writeStandardStream(StandardStream stream, const std::string& line);

// Runs body(argument) on a new detached thread that holds a reference to this module while it
// runs: a host that unloads the module meanwhile leaves it mapped. The thread lets go of the
// reference as its very last act, without running module code afterwards, so no thread of the
// module outlives it. False when the system gives no thread; body then does not run.
bool startModuleThread(void (*body)(void*), void* argument);

// Nanoseconds of a clock that never goes backwards; the origin is arbitrary.
int64_t monotonicNanoseconds();

// Nanoseconds since the Unix epoch.
int64_t wallClockNanoseconds();

// True and the value when the variable exists, whatever its value (empty included).
bool environmentVariable(const char* name, std::string* value);

// Separates folder names in the paths below.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The folders where the user may keep documents, most personal first, each ending in the path
// separator (UTF-8). Windows: the shell's Documents folder, then the Documents folder under
// OneDrive, USERPROFILE and PUBLIC; the shell is asked once per process. Elsewhere:
// $XDG_DOCUMENTS_DIR when set to an absolute path, else $HOME/Documents. Folders are listed,
// never created.
std::vector<std::string> documentsFolders();

// True when the file status of the entry at path (UTF-8) can be read.
bool pathExists(const std::string& path);

// Appends text to the regular file at path (UTF-8), creating the file but not its folder,
// without ever waiting to open it. False when it cannot be opened or is no regular file (a
// FIFO, pipe or device), which then receives nothing.
bool appendToFile(const std::string& path, const std::string& text);

// The local date and time of a wall-clock instant, as "YYYY-MM-DD hh:mm:ss".
std::string localDateTime(int64_t wallNanoseconds);

} // namespace platform
