#include "platform/Platform.h"

#include <windows.h>

#include <shlobj.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <utility>

namespace platform {

void* currentGLContext() {
    return reinterpret_cast<void*>(wglGetCurrentContext());
}

bool debuggerOutput(const char* line) {
    std::string withNewline(line);
    withNewline += '\n';
    OutputDebugStringA(withNewline.c_str());
    return true;
}

bool writeStandardStream(StandardStream stream, const std::string& line) {
    HANDLE handle =
        GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    // Hosts started from the desktop or as a service have no stream at all.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    const std::string text = line + '\n';
    // A pipe in wait mode cannot say whether it has room; a pipe nobody reads holds the
    // caller. Only the line writer's thread calls this, never a frame.
    DWORD written = 0;
    return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

namespace {

struct ModuleThreadStart {
    void (*body)(void*);
    void* argument;
    HMODULE module; // the thread's reference; null when none could be taken
};

DWORD WINAPI moduleThreadEntry(void* start) {
    ModuleThreadStart begun = *static_cast<ModuleThreadStart*>(start);
    delete static_cast<ModuleThreadStart*>(start);
    begun.body(begun.argument);
    if (begun.module)
        FreeLibraryAndExitThread(begun.module, 0);
    return 0;
}

} // namespace

bool startModuleThread(void (*body)(void*), void* argument) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&moduleThreadEntry), &module))
        module = nullptr;
    auto* start = new (std::nothrow) ModuleThreadStart{body, argument, module};
    HANDLE thread =
        start ? CreateThread(nullptr, 0, moduleThreadEntry, start, 0, nullptr) : nullptr;
    if (!thread) {
        delete start;
        if (module)
            FreeLibrary(module);
        return false;
    }
    CloseHandle(thread);
    return true;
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

namespace {

// Paths arrive as UTF-8 (the shell's folder) or in the ANSI code page (environment values):
// strict UTF-8 first, the ANSI code page when that fails.
std::wstring widePath(const std::string& path) {
    if (path.empty())
        return {};
    const int length = static_cast<int>(path.size());
    for (auto [codePage, flags] : {std::pair<UINT, DWORD>{CP_UTF8, MB_ERR_INVALID_CHARS},
                                   std::pair<UINT, DWORD>{CP_ACP, 0}}) {
        int count = MultiByteToWideChar(codePage, flags, path.data(), length, nullptr, 0);
        if (count <= 0)
            continue;
        std::wstring wide(static_cast<size_t>(count), L'\0');
        if (MultiByteToWideChar(codePage, flags, path.data(), length, wide.data(), count) == count)
            return wide;
    }
    return {};
}

std::string utf8(const wchar_t* text) {
    int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 1)
        return {};
    std::string narrow(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), count, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(count) - 1);
    return narrow;
}

// shell32 is loaded by name at run time: the module does not link it.
std::string askShellForDocuments() {
    using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell)
        return {};
    std::string folder;
    // Through void (*)(): FARPROC's own signature differs from the one called.
    auto getFolderPath = reinterpret_cast<GetFolderPathFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathW")));
    wchar_t path[MAX_PATH] = {};
    if (getFolderPath &&
        SUCCEEDED(getFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)))
        folder = utf8(path);
    FreeLibrary(shell);
    return folder;
}

} // namespace

std::vector<std::string> documentsFolders() {
    static const std::string shellDocuments = askShellForDocuments();
    std::vector<std::string> folders;
    if (!shellDocuments.empty())
        folders.push_back(shellDocuments + "\\");
    for (const char* name : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
        std::string value;
        if (environmentVariable(name, &value) && !value.empty())
            folders.push_back(value + "\\Documents\\");
    }
    return folders;
}

bool pathExists(const std::string& path) {
    struct _stat64 status;
    return _wstat64(widePath(path).c_str(), &status) == 0;
}

bool appendToFile(const std::string& path, const std::string& text) {
    // Writes only to a file on disk: a named pipe or a device gets no line. Opening a pipe
    // with no free instance fails at once rather than waiting.
    HANDLE file = CreateFileW(widePath(path).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        GetFileType(file) == FILE_TYPE_DISK &&
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    CloseHandle(file);
    return ok;
}

std::string localDateTime(int64_t wallNanoseconds) {
    int64_t seconds = wallNanoseconds / 1'000'000'000;
    if (wallNanoseconds % 1'000'000'000 < 0)
        --seconds;
    const __time64_t instant = static_cast<__time64_t>(seconds);
    std::tm local{};
    char text[32] = {};
    if (_localtime64_s(&local, &instant) != 0 ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return {};
    return text;
}

} // namespace platform
