// The line writer: a disk that stalls, or a FIFO nobody reads as the log file, never holds up
// a frame; a full queue drops lines instead of waiting; the thread comes and goes by itself.
#include "GLContext.h"
#include "HostTextures.h"
#include "diagnostics/PerfLog.h"
#include "sdk/ffglex/LineWriter.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ffglex::LineWriter;
using Clock = std::chrono::steady_clock;

// A sink that holds the writer's thread inside its first write until it is let go, as a disk
// that stops answering would; it records what reaches it.
class StalledSink {
public:
    StalledSink() {
        LineWriter::SetSink([this](const std::string& path, const std::string& text) {
            std::unique_lock<std::mutex> guard(lock);
            received.push_back(path + "|" + text);
            entered = true;
            changed.notify_all();
            changed.wait(guard, [this] { return released; });
            return true;
        });
    }
    ~StalledSink() {
        Release();
        LineWriter::Flush(std::chrono::seconds(10));
        LineWriter::SetSink({});
    }
    bool WaitUntilStalled() {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [this] { return entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
    std::vector<std::string> Received() {
        std::lock_guard<std::mutex> guard(lock);
        return received;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::vector<std::string> received;
};

// The thread ends by itself once idle; on a busy machine it may take a while to notice.
bool EndsWhenIdle() {
    const auto deadline = Clock::now() + LineWriter::kLinger + std::chrono::seconds(10);
    while (LineWriter::Running() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !LineWriter::Running();
}

// A call of the frame path that waited on the stalled writer would not come back at all; the
// bound leaves room for a busy machine.
constexpr auto kFrameBound = std::chrono::seconds(1);

TEST(LineWriter, StalledSinkNeverBlocksAPostAndAFullQueueDropsTheLine) {
    StalledSink sink;
    ASSERT_TRUE(LineWriter::Post("log", "0"));
    ASSERT_TRUE(sink.WaitUntilStalled());
    // The thread is stuck in line 0: the queue takes its capacity, then refuses.
    for (size_t i = 1; i <= LineWriter::kQueueCapacity + 3; ++i) {
        const auto start = Clock::now();
        const bool queued = LineWriter::Post("log", std::to_string(i));
        EXPECT_LT(Clock::now() - start, kFrameBound) << "line " << i;
        EXPECT_EQ(queued, i <= LineWriter::kQueueCapacity) << "line " << i;
    }
    EXPECT_FALSE(LineWriter::Flush(std::chrono::milliseconds(50)));

    sink.Release();
    ASSERT_TRUE(LineWriter::Flush(std::chrono::seconds(10)));
    std::vector<std::string> received = sink.Received();
    ASSERT_EQ(received.size(), LineWriter::kQueueCapacity + 1);
    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i], "log|" + std::to_string(i)); // in order
}

TEST(LineWriter, ThreadStartsOnDemandAndEndsWhenIdle) {
    testing_support::TemporaryFolder folder;
    const std::string path = (folder.path / "lines.txt").string();
    ASSERT_TRUE(EndsWhenIdle()); // a thread an earlier test started goes first
    ASSERT_TRUE(LineWriter::Post(path, "first\n"));
    EXPECT_TRUE(LineWriter::Running());
    bool ran = false;
    ASSERT_TRUE(LineWriter::PostJob([&ran] { ran = true; }));
    ASSERT_TRUE(LineWriter::Flush(std::chrono::seconds(10)));
    EXPECT_TRUE(ran);
    ASSERT_TRUE(EndsWhenIdle());
    // Work after the thread ended starts another.
    ASSERT_TRUE(LineWriter::Post(path, "second\n"));
    ASSERT_TRUE(LineWriter::Flush(std::chrono::seconds(10)));
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "first\nsecond\n");
    EXPECT_TRUE(EndsWhenIdle());
}

// The log on a real context with a hand-driven clock, a line due every 5 s of it.
class PerfLogWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context = hostkit::GLContext::Create(&error);
        ASSERT_TRUE(context) << error;
        ASSERT_TRUE(target.Create(64, 36));
        folder = home.path / "Documents" / "ZythFX";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "perf_on");
        diagnostics::PerfLog::ResetSharedScan();
        // The marker is found in the first frame: the writer here is only the lines'.
        diagnostics::PerfLog::SetScanRunner([](std::function<void()> scan) {
            scan();
            return true;
        });
    }
    void TearDown() override {
        log.Release();
        diagnostics::PerfLog::SetScanRunner({});
        diagnostics::PerfLog::ResetSharedScan();
    }

    // Frames 1/8 s apart over `seconds` of the log's clock; the slowest frame's wall time.
    Clock::duration RunFrames(double seconds) {
        Clock::duration slowest{};
        for (int k = 0; k < seconds * 8; ++k, now += kSecond / 8) {
            const auto start = Clock::now();
            log.BeginFrame();
            glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            log.EndFrame(64, 36, 1.f);
            slowest = std::max(slowest, Clock::now() - start);
        }
        return slowest;
    }

    static constexpr int64_t kSecond = 1'000'000'000;
    testing_support::TemporaryFolder home;
    testing_support::ScopedVariable homeVariable{"HOME", home.path.c_str()};
    testing_support::ScopedVariable documents{"XDG_DOCUMENTS_DIR", nullptr};
    testing_support::ScopedVariable perf{"FX_PERF", nullptr};
    std::filesystem::path folder;
    std::unique_ptr<hostkit::GLContext> context;
    hostkit::HostFramebuffer target;
    int64_t now = 1000 * kSecond;
    diagnostics::PerfLog log{diagnostics::PerfLog::Clock{
        [this] { return now; }, [] { return int64_t{1'700'000'000} * kSecond; }}};
};

TEST_F(PerfLogWriterTest, AFifoNobodyReadsAsTheLogHoldsNoFrame) {
    ASSERT_EQ(mkfifo((folder / "perf.log").c_str(), 0600), 0);
    EXPECT_LT(RunFrames(16.0), kFrameBound);
    EXPECT_TRUE(log.LoggingOn());
    // The writer was not held either: its three lines were refused at once.
    EXPECT_TRUE(LineWriter::Flush(std::chrono::seconds(2)));
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "perf.log"));
}

TEST_F(PerfLogWriterTest, AStalledWriterHoldsNoFrameAndGetsTheLinesLater) {
    StalledSink sink;
    EXPECT_LT(RunFrames(6.0), kFrameBound);
    ASSERT_TRUE(sink.WaitUntilStalled());
    // Far more lines than the queue holds fall due while the first write hangs.
    EXPECT_LT(RunFrames(5.0 * (LineWriter::kQueueCapacity + 4)), kFrameBound);
    sink.Release();
    ASSERT_TRUE(LineWriter::Flush(std::chrono::seconds(10)));
    std::vector<std::string> received = sink.Received();
    ASSERT_EQ(received.size(), LineWriter::kQueueCapacity + 1);
    const std::string logPath = (folder / "perf.log").string() + "|";
    for (const std::string& line : received)
        EXPECT_EQ(line.rfind(logPath, 0), 0u) << line;
}

} // namespace
