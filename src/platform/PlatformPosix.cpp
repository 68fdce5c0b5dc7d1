#include "platform/Platform.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// glX is looked up at run time so the module loads on EGL-only systems.
using GetCurrentContextFn = void* (*)();

GetCurrentContextFn glxGetCurrentContext() {
    static GetCurrentContextFn fn =
        reinterpret_cast<GetCurrentContextFn>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    return fn;
}
} // namespace

void* currentGLContext() {
    if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT)
        return egl;
    if (GetCurrentContextFn glx = glxGetCurrentContext())
        return glx();
    return nullptr;
}

void debuggerOutput(const char* line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}

bool environmentVariable(const char* name, std::string* value) {
    const char* found = std::getenv(name);
    if (!found)
        return false;
    if (value)
        *value = found;
    return true;
}

} // namespace platform
