// Log lines never make the caller wait: they go to the host's callback when it gave one, else
// to standard output through the line writer, and a line repeated every frame is held back.
#include "GLContext.h"
#include "Host.h"
#include "HostTextures.h"
#include "Module.h"
#include "ModuleMapping.h"
#include "support/HostLogLines.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 32, kHeight = 18;

// An instance on context 0, called every frame with context 1 current: each call is refused
// and logged, as a host that mixes up its output windows does.
class RefusedCalls : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        for (auto& context : contexts) {
            context = hostkit::GLContext::Create(&error);
            ASSERT_TRUE(context) << error;
        }
        // A fresh load: a module an earlier test left to its writer would still hold back the
        // lines that test wrote.
        ASSERT_TRUE(testing_support::WaitUntilUnmapped(testing_support::ShippedModulePath()));
        threadsBefore = testing_support::ThreadCount();
        module = hostkit::Module::Load(testing_support::ShippedModulePath(), &error);
        ASSERT_TRUE(module) << error;
        host = std::make_unique<hostkit::Host>(*module);
        ASSERT_TRUE(contexts[0]->MakeCurrent());
        instance = host->Instantiate(kWidth, kHeight);
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(contexts[1]->MakeCurrent());
        ASSERT_TRUE(output.Create(kWidth, kHeight));
    }
    void TearDown() override {
        ASSERT_TRUE(contexts[1]->MakeCurrent());
        output.Release();
        ASSERT_TRUE(contexts[0]->MakeCurrent());
        EXPECT_TRUE(host->Deinstantiate(instance));
        EXPECT_TRUE(host->Deinitialise());
        host.reset();
        module.reset();
        // The writer ends once idle: the test ends with no thread of the module left.
        EXPECT_TRUE(testing_support::WaitForThreads(threadsBefore));
    }

    // One refused frame; plugMain straight, as the calls may come from any thread.
    FFResult RefusedFrame() {
        ProcessOpenGLStruct frame{0, nullptr, output.fbo};
        return module->plugMain(FF_PROCESS_OPENGL, ffMixedFromPointer(&frame), instance).UIntValue;
    }

    std::unique_ptr<hostkit::GLContext> contexts[2];
    std::unique_ptr<hostkit::Module> module;
    std::unique_ptr<hostkit::Host> host;
    hostkit::HostFramebuffer output;
    void* instance = nullptr;
    size_t threadsBefore = 0;
};

// Standard output and error both lead into a pipe that is full and that nobody reads, as for
// a host started from a desktop launcher; put back on destruction, after the pipe is drained
// so that a writer held in it gets free.
class FullPipeAsStandardStreams {
public:
    FullPipeAsStandardStreams() {
        if (pipe(ends) != 0)
            return;
        const int flags = fcntl(ends[1], F_GETFL);
        fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const char block[4096] = {};
        while (write(ends[1], block, sizeof block) > 0) {
        }
        fcntl(ends[1], F_SETFL, flags); // the blocking stream a host's output is
        savedOutput = dup(STDOUT_FILENO);
        savedError = dup(STDERR_FILENO);
        filled = dup2(ends[1], STDOUT_FILENO) >= 0 && dup2(ends[1], STDERR_FILENO) >= 0;
    }
    ~FullPipeAsStandardStreams() { Restore(); }
    bool Filled() const { return filled; }
    // Gives the streams back and reads the pipe until `done`, so that a write held in it ends.
    void Restore(const std::atomic<bool>* done = nullptr) {
        if (savedOutput < 0)
            return;
        dup2(savedOutput, STDOUT_FILENO);
        dup2(savedError, STDERR_FILENO);
        close(savedOutput);
        close(savedError);
        savedOutput = savedError = -1;
        close(ends[1]);
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        char sink[4096];
        while (read(ends[0], sink, sizeof sink) > 0 || (done && !done->load()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        close(ends[0]);
    }

private:
    int ends[2] = {-1, -1};
    int savedOutput = -1, savedError = -1;
    bool filled = false;
};

TEST_F(RefusedCalls, AFullStandardOutputNobodyReadsHoldsNoCall) {
    FullPipeAsStandardStreams streams;
    ASSERT_TRUE(streams.Filled());
    // The calls run on a thread of their own, so that a call held in the pipe cannot hold the
    // test: nothing may print while the streams are the pipe.
    constexpr int kFrames = 1000;
    std::atomic<bool> done{false};
    std::atomic<int> refused{0};
    Clock::duration slowest{};
    ASSERT_TRUE(contexts[1]->ReleaseCurrent());
    bool current = false;
    std::thread host([&] {
        current = contexts[1]->MakeCurrent();
        for (int k = 0; current && k < kFrames; ++k) {
            const auto start = Clock::now();
            refused += RefusedFrame() == FF_FAIL;
            slowest = std::max(slowest, Clock::now() - start);
        }
        contexts[1]->ReleaseCurrent();
        done = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool returned = done;
    streams.Restore(&done);
    host.join();
    ASSERT_TRUE(current);
    ASSERT_TRUE(returned) << "a refused call waited on the full standard output";
    EXPECT_EQ(refused.load(), kFrames);
    EXPECT_LT(slowest, std::chrono::milliseconds(250));
}

TEST_F(RefusedCalls, TheHostCallbackGetsTheLinesAndRepeatsAreHeldBack) {
    testing_support::HostLogLines log(*module);
    for (int k = 0; k < 600; ++k)
        EXPECT_EQ(RefusedFrame(), FF_FAIL);
    // Another refused call is another line, written at once.
    FFGLViewportStruct viewport{0, 0, 16, 9};
    EXPECT_EQ(module->plugMain(FF_RESIZE, ffMixedFromPointer(&viewport), instance).UIntValue,
              FF_FAIL);
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "plugMain: call 17 refused: the instance belongs to another GL context");
    EXPECT_EQ(lines[1], "plugMain: call 23 refused: the instance belongs to another GL context");
}

} // namespace
