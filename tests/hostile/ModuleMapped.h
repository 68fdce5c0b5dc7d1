#pragma once
// Whether a module file is mapped into this process: a module the host unloaded stays mapped
// while its writer thread still holds it.
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

inline bool Mapped(const std::string& path) {
    std::error_code failed;
    const std::string name = std::filesystem::canonical(path, failed).string();
    if (failed)
        return false;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

} // namespace testing_support
