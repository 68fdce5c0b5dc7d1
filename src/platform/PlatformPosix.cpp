#include "platform/Platform.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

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

bool debuggerOutput(const char*) {
    return false;
}

bool writeStandardStream(StandardStream stream, const std::string& line) {
    const int file = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    const std::string text = line + '\n';
    // A stream that reports room takes at least PIPE_BUF bytes without blocking (a pipe has a
    // free buffer, a terminal is not stopped): each piece asks first and is at most that long.
    for (size_t done = 0; done < text.size();) {
        pollfd ready{file, POLLOUT, 0};
        if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0)
            return false;
        const size_t piece = std::min<size_t>(text.size() - done, PIPE_BUF);
        const ssize_t count = write(file, text.data() + done, piece);
        if (count > 0)
            done += static_cast<size_t>(count);
        else if (count < 0 && errno != EINTR)
            return false;
    }
    return true;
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

namespace {

struct ModuleThreadStart {
    void (*body)(void*);
    void* argument;
    void* module; // the thread's reference, from dlopen; null when none could be taken
};

} // namespace

// Runs the body and hands back the module reference for the entry below to let go of.
extern "C" __attribute__((visibility("hidden"))) void* zythModuleThreadRun(void* start) {
    ModuleThreadStart begun = *static_cast<ModuleThreadStart*>(start);
    delete static_cast<ModuleThreadStart*>(start);
    begun.body(begun.argument);
    return begun.module;
}

// glibc has no FreeLibraryAndExitThread: the thread's entry jumps to dlclose instead of
// calling it, so dlclose returns straight into the C library's thread start, which ends the
// thread, and nothing returns into code the dlclose may have unmapped.
#if defined(__x86_64__)
#define ZYTH_MODULE_THREAD_TAIL 1
__asm__(".text\n"
        ".p2align 4\n"
        ".hidden zythModuleThreadEntry\n"
        ".globl zythModuleThreadEntry\n"
        ".type zythModuleThreadEntry, @function\n"
        "zythModuleThreadEntry:\n"
        "    endbr64\n"
        "    subq $8, %rsp\n"
        "    call zythModuleThreadRun\n"
        "    addq $8, %rsp\n"
        "    testq %rax, %rax\n"
        "    jz 1f\n"
        "    movq %rax, %rdi\n"
        "    jmp dlclose@PLT\n"
        "1:  ret\n"
        ".size zythModuleThreadEntry, .-zythModuleThreadEntry\n");
#elif defined(__aarch64__)
#define ZYTH_MODULE_THREAD_TAIL 1
__asm__(".text\n"
        ".p2align 2\n"
        ".hidden zythModuleThreadEntry\n"
        ".globl zythModuleThreadEntry\n"
        ".type zythModuleThreadEntry, %function\n"
        "zythModuleThreadEntry:\n"
        "    stp x29, x30, [sp, #-16]!\n"
        "    mov x29, sp\n"
        "    bl zythModuleThreadRun\n"
        "    ldp x29, x30, [sp], #16\n"
        "    cbz x0, 1f\n"
        "    b dlclose\n"
        "1:  ret\n"
        ".size zythModuleThreadEntry, .-zythModuleThreadEntry\n");
#endif

#ifdef ZYTH_MODULE_THREAD_TAIL
extern "C" void* zythModuleThreadEntry(void* start);
#else
// Without a tail into the C library the reference is kept: the module stays loaded rather
// than unmapped under a thread.
extern "C" void* zythModuleThreadEntry(void* start) {
    zythModuleThreadRun(start);
    return nullptr;
}
#endif

bool startModuleThread(void (*body)(void*), void* argument) {
    // The module's own file, opened again to count one more reference. In a program that
    // links these objects itself nothing is unloaded, and there is no reference to take.
    void* module = nullptr;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&zythModuleThreadRun), &info) && info.dli_fname)
        module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    auto* start = new (std::nothrow) ModuleThreadStart{body, argument, module};
    pthread_attr_t attributes;
    bool started = start && pthread_attr_init(&attributes) == 0;
    if (started) {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        started = pthread_create(&thread, &attributes, zythModuleThreadEntry, start) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) {
        delete start;
        if (module)
            dlclose(module);
    }
    return started;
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
