// A host that unloads the module without deinstantiating, with the module's writer thread
// busy: no thread of the module may be left behind in code that is no longer mapped.
#include "GLContext.h"
#include "Host.h"
#include "HostTextures.h"
#include "Module.h"
#include "ModuleMapping.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<pid_t> Threads() {
    std::vector<pid_t> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.push_back(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
    return threads;
}

void Ignore(int) {}

TEST(ModuleUnload, NoThreadOutlivesAModuleUnloadedWithoutDeinstantiation) {
    // The performance log on: its lines and its marker scans keep the writer busy.
    testing_support::PerformanceLogOn perfLog;
    std::string error;
    std::unique_ptr<hostkit::GLContext> context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(testing_support::SolidImage(32, 18, 0.8f, 0.4f, 0.2f, 1.f)));
    hostkit::HostFramebuffer output;
    ASSERT_TRUE(output.Create(32, 18));
    const std::string path = testing_support::ShippedModulePath();
    // A load by an earlier test in this process goes first.
    ASSERT_TRUE(testing_support::WaitUntilUnmapped(path));
    const size_t before = Threads().size();

    for (int cycle = 0; cycle < 3; ++cycle) {
#if defined(__SANITIZE_ADDRESS__)
        // This host never deinstantiates: the instances it makes are its own leak, not the
        // module's.
        __lsan::ScopedDisabler instancesLeakedByTheHost;
#endif
        std::unique_ptr<hostkit::Module> module = hostkit::Module::Load(path, &error);
        ASSERT_TRUE(module) << error;
        auto host = std::make_unique<hostkit::Host>(*module);
        void* instance = host->Instantiate(32, 18);
        ASSERT_NE(instance, nullptr);
        // Past the first line of the log, due 5 s into the show.
        const auto start = Clock::now();
        for (int frame = 0; Clock::now() - start < std::chrono::milliseconds(5300); ++frame) {
            ASSERT_TRUE(host->SetTime(instance, frame / 60.0));
            ASSERT_TRUE(host->Process(instance, &input, output));
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        // Gone without deinstantiating or deinitialising.
        host.reset();
        module.reset();
    }
    const size_t leftAtUnload = Threads().size() - before;
    std::cout << "threads of the module left at the last unload: " << leftAtUnload << "\n";

    // Each writer ends once idle and lets the module go with it.
    EXPECT_TRUE(testing_support::WaitForThreads(before));
    EXPECT_EQ(Threads().size(), before);
#ifndef __SANITIZE_THREAD__
    // Under ThreadSanitizer the module stays mapped after its last dlclose, writer or not.
    EXPECT_TRUE(testing_support::WaitUntilUnmapped(path));
#endif

    // A wake-up of every thread left: none may run into unmapped code.
    struct sigaction action {};
    action.sa_handler = Ignore;
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGURG, &action, &previous), 0);
    for (pid_t thread : Threads())
        syscall(SYS_tgkill, getpid(), thread, SIGURG);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sigaction(SIGURG, &previous, nullptr);
    input.Release();
    output.Release();
}

} // namespace
