/*
 * Finds the running executable through the operating system, falling back to argv0, and names the
 * module in the same directory.
 */
#include "ModulePath.h"

#include "Module.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace hostkit {

namespace {
std::filesystem::path executablePath(const char* argv0) {
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A path too long for the buffer is cut and reported with length MAX_PATH, so that length
    // counts as failure.
    if (length > 0 && length < MAX_PATH)
        return std::filesystem::path(buffer, buffer + length);
#else
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return self;
#endif
    return std::filesystem::absolute(argv0);
}
} // namespace

std::string DefaultModulePath(const char* argv0) {
    return (executablePath(argv0).parent_path() / ModuleFileName("ZythNegalume")).string();
}

} // namespace hostkit
