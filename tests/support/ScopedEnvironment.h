#pragma once
// Environment variables and a private folder for one test, put back as they were afterwards.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <stdlib.h>

namespace testing_support {

// Sets (or, with null, unsets) one environment variable until destruction.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name))
            previous = old;
        Set(value);
    }
    ~ScopedVariable() { Set(previous ? previous->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    void Set(const char* value) {
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::string name;
    std::optional<std::string> previous;
};

// A new empty folder under the system's temporary folder, removed with its contents.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zyth-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::filesystem::path path;
};

// The performance log switched on (FX_PERF) in a private home whose Documents/ZythFX folder
// takes it, until destruction.
class PerformanceLogOn {
public:
    PerformanceLogOn() { std::filesystem::create_directories(home.path / "Documents" / "ZythFX"); }

private:
    TemporaryFolder home;
    ScopedVariable homeVariable{"HOME", home.path.c_str()};
    ScopedVariable documents{"XDG_DOCUMENTS_DIR", nullptr};
    ScopedVariable perf{"FX_PERF", "1"};
};

} // namespace testing_support
