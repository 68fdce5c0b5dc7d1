#include "platform/Platform.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    // A relative folder is invalid by the XDG rules: it would follow the host's working
    // directory. It counts as unset.
    if (environmentVariable("XDG_DOCUMENTS_DIR", &folder) && !folder.empty() && folder[0] == '/')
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
    // Never waits to open (a FIFO nobody reads would hold the frame forever) and writes only
    // to a regular file: a FIFO, a device or a socket gets no line.
    const int file =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    struct stat status;
    bool written = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t count = write(file, text.data() + done, text.size() - done);
        if (count > 0)
            done += static_cast<size_t>(count);
        else if (count < 0 && errno != EINTR)
            written = false;
    }
    close(file);
    return written;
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
