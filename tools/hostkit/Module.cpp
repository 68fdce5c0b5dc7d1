/*
 * Loads a plugin library and looks up its entry points, hiding the Windows and POSIX loader calls
 * behind three helpers with the same signatures. The Module returned by Load owns the library
 * handle, so function pointers taken from it are valid only while it lives.
 */
#include "Module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostkit {

namespace {
#if defined(_WIN32)
void* openLibrary(const std::string& path, std::string* error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module)
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}
void* findSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void closeLibrary(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void* openLibrary(const std::string& path, std::string* error) {
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first call; RTLD_LOCAL keeps
    // the module's symbols out of the lookup for libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* reason = dlerror();
        *error = reason ? reason : "cannot load " + path;
    }
    return handle;
}
void* findSymbol(void* handle, const char* name) {
    return dlsym(handle, name);
}
void closeLibrary(void* handle) {
    dlclose(handle);
}
#endif
} // namespace

std::unique_ptr<Module> Module::Load(const std::string& path, std::string* error) {
    void* handle = openLibrary(path, error);
    if (!handle)
        return nullptr;
    std::unique_ptr<Module> module(new Module());
    // Stored before the lookups so that the early return below closes the library through the
    // destructor.
    module->handle = handle;
    module->plugMain = reinterpret_cast<FFPlugMainFn>(findSymbol(handle, "plugMain"));
    // Optional: the pointer stays null when the export is absent, and Load still succeeds.
    module->setLogCallback =
        reinterpret_cast<FFSetLogCallbackFn>(findSymbol(handle, "SetLogCallback"));
    if (!module->plugMain) {
        *error = path + " does not export plugMain";
        return nullptr;
    }
    return module;
}

Module::~Module() {
    if (handle)
        closeLibrary(handle);
}

std::string ModuleFileName(const std::string& baseName) {
#if defined(_WIN32)
    return baseName + ".dll";
#else
    return baseName + ".so";
#endif
}

} // namespace hostkit
