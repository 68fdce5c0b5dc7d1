#include "platform/Platform.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace platform {

void* currentGLContext() {
    return reinterpret_cast<void*>(wglGetCurrentContext());
}

void debuggerOutput(const char* line) {
    std::string withNewline(line);
    withNewline += '\n';
    OutputDebugStringA(withNewline.c_str());
}

bool environmentVariable(const char* name, std::string* value) {
    // GetEnvironmentVariableA reports a missing variable, unlike an empty one, as 0 with
    // ERROR_ENVVAR_NOT_FOUND.
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0)
        return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    std::string buffer(size, '\0');
    DWORD written = GetEnvironmentVariableA(name, buffer.data(), size);
    buffer.resize(written);
    if (value)
        *value = buffer;
    return true;
}

} // namespace platform
