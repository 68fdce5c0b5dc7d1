#pragma once
// A loaded FFGL module: the library handle and its two exports.
#include "zyth/FFGLTypes.h"

#include <memory>
#include <string>

namespace hostkit {

class Module {
public:
    // Null with a reason in *error when the file cannot be loaded or lacks plugMain.
    static std::unique_ptr<Module> Load(const std::string& path, std::string* error);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    FFPlugMainFn plugMain = nullptr;
    FFSetLogCallbackFn setLogCallback = nullptr;

private:
    Module() = default;
    void* handle = nullptr;
};

// Where the shipped module is built, beside the running executable: ZythNegalume.so/.dll.
std::string ModuleFileName(const std::string& baseName);

} // namespace hostkit
