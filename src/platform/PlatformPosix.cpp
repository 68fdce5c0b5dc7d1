#include "platform/Platform.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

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

std::vector<std::string> documentsFolders() {
    std::string folder;
    if (environmentVariable("XDG_DOCUMENTS_DIR", &folder) && !folder.empty())
        return {folder + '/'};
    if (environmentVariable("HOME", &folder) && !folder.empty())
        return {folder + "/Documents/"};
    return {};
}

bool pathExists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

bool appendToFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return false;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return true;
}

std::string localDateTime(int64_t wallNanoseconds) {
    // Whole seconds, rounded down also before the epoch.
    int64_t seconds = wallNanoseconds / 1'000'000'000;
    if (wallNanoseconds % 1'000'000'000 < 0)
        --seconds;
    const std::time_t instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32] = {};
    if (!localtime_r(&instant, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return {};
    return text;
}

} // namespace platform
