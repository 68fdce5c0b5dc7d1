#pragma once
// Whether a module file is mapped into this process. A module unloaded by the host stays
// mapped while its writer thread still runs; tests that need a fresh load wait for it to go.
#include "ModuleMapped.h"
#include "sdk/ffglex/LineWriter.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace testing_support {

// True once the module is no longer mapped, waiting at most for a writer's linger and a margin.
inline bool WaitUntilUnmapped(const std::string& path) {
    const auto deadline =
        std::chrono::steady_clock::now() + ffglex::LineWriter::kLinger + std::chrono::seconds(15);
    while (Mapped(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !Mapped(path);
}

// The threads of this process.
inline size_t ThreadCount() {
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task");
         it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

// True once no more than `count` threads are left, waiting at most for a writer's linger and a
// margin: a test ends with no thread of the module running.
inline bool WaitForThreads(size_t count) {
    const auto deadline =
        std::chrono::steady_clock::now() + ffglex::LineWriter::kLinger + std::chrono::seconds(15);
    while (ThreadCount() > count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ThreadCount() <= count;
}

} // namespace testing_support
