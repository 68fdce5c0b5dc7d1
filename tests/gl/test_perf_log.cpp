// The performance log on a real GL context with a hand-driven clock: when it switches on and
// off, where it writes, what a line says, and that it stays idle when nobody asked for it.
#include "GLContext.h"
#include "HostTextures.h"
#include "diagnostics/PerfLog.h"
#include "platform/Platform.h"
#include "sdk/ffglex/LineWriter.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

namespace {

using testing_support::ScopedVariable;
using testing_support::TemporaryFolder;

// Frames every 125 ms taking 1/512 s of CPU: every instant is exact in binary, so a line
// falls due on one known frame.
constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kFrameInterval = kSecond / 8;
constexpr int64_t kCpu = kSecond / 512;

class PerfLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context = hostkit::GLContext::Create(&error);
        ASSERT_TRUE(context) << error;
        ASSERT_TRUE(target.Create(320, 180));
        diagnostics::PerfLog::ResetSharedScan();
        // Scans run at once, in the frame that asks: each frame sees the folders as they are.
        diagnostics::PerfLog::SetScanRunner([](std::function<void()> scan) {
            scan();
            return true;
        });
        folder = home.path / "Documents" / "ZythFX";
    }
    void TearDown() override {
        for (auto& log : logs)
            log->Release();
        EXPECT_TRUE(ffglex::LineWriter::Flush(std::chrono::seconds(10)));
        diagnostics::PerfLog::SetScanRunner({});
        diagnostics::PerfLog::SetPathProbe({});
        // The next test scans its own home folder.
        diagnostics::PerfLog::ResetSharedScan();
    }

    diagnostics::PerfLog& NewLog() {
        logs.push_back(std::make_unique<diagnostics::PerfLog>(
            diagnostics::PerfLog::Clock{[this] { return now; }, [this] { return wall; }}));
        return *logs.back();
    }
    void MakeFolder() { std::filesystem::create_directories(folder); }
    void SetMarker(bool present) {
        if (present)
            std::ofstream(folder / "perf_on");
        else
            std::filesystem::remove(folder / "perf_on");
    }

    // Frame k of the run: begins at k * 125 ms, takes cpu on the clock and clears the target on
    // the GPU, which is finished afterwards so the frame's timestamps are ready for the next.
    void Frame(diagnostics::PerfLog& log, int k, int width, int height, float scale,
               int64_t cpu = kCpu, int64_t offset = 0) {
        now = kStart + k * kFrameInterval + offset;
        log.BeginFrame();
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glClearColor(0.2f, 0.4f, 0.6f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        now += cpu;
        log.EndFrame(width, height, scale);
        glFinish();
    }
    static double Seconds(int k) { return k * 0.125; }

    // What the log file holds once the line writer's thread has written every queued line.
    std::vector<std::string> Lines() const {
        EXPECT_TRUE(ffglex::LineWriter::Flush(std::chrono::seconds(10)));
        std::vector<std::string> lines;
        std::ifstream file(folder / "perf.log", std::ios::binary);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    TemporaryFolder home;
    ScopedVariable homeVariable{"HOME", home.path.c_str()};
    ScopedVariable documents{"XDG_DOCUMENTS_DIR", nullptr};
    ScopedVariable perf{"FX_PERF", nullptr};
    std::filesystem::path folder;
    static constexpr int64_t kStart = 1000 * kSecond;
    int64_t now = kStart;
    int64_t wall = 1'700'000'000 * kSecond;
    std::unique_ptr<hostkit::GLContext> context;
    hostkit::HostFramebuffer target;
    std::vector<std::unique_ptr<diagnostics::PerfLog>> logs;
};

// The number fields of a line, in order: width, height, scale, fps, gpu, gpu max, cpu, cpu max,
// each with its padding, right-aligned but for the left-aligned height.
const std::regex kLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  .{16}  ( *\d+)x(\d+ *) scale ( *\d+)%  )"
                       R"(( *\d+\.\d) fps  gpu ( *-?\d+\.\d\d) ms \(max ( *\d+\.\d\d)\)  )"
                       R"(cpu ( *\d+\.\d\d) ms \(max ( *\d+\.\d\d)\)$)");
const size_t kFieldWidths[] = {5, 5, 3, 5, 6, 6, 5, 5};

std::vector<double> Fields(const std::string& line) {
    std::smatch match;
    if (!std::regex_match(line, match, kLine)) {
        ADD_FAILURE() << "not a log line: \"" << line << "\"";
        return std::vector<double>(8, -99.0);
    }
    std::vector<double> fields;
    for (size_t i = 1; i < match.size(); ++i) {
        std::string field = match[i].str();
        size_t digits = field.size() - std::count(field.begin(), field.end(), ' ');
        EXPECT_EQ(field.size(), std::max(kFieldWidths[i - 1], digits))
            << "field " << i << " padded wrongly in \"" << line << "\"";
        fields.push_back(std::stod(field));
    }
    return fields;
}

TEST_F(PerfLogTest, OffWithoutVariableOrMarkerTouchesNothing) {
    MakeFolder();
    diagnostics::PerfLog& log = NewLog();
    for (int k = 0; k < 160; ++k)
        Frame(log, k, 320, 180, 1.f);
    EXPECT_FALSE(log.LoggingOn());
    EXPECT_FALSE(log.QueriesMade());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(PerfLogTest, LineFormatAndFiguresOfOneWindow) {
    MakeFolder();
    SetMarker(true);
    diagnostics::PerfLog& log = NewLog();
    // CPU times alternate 1/512 s and 1/256 s; frame 40 (at 5 s) closes the window.
    for (int k = 0; k <= 40; ++k)
        Frame(log, k, 320, 180, 0.5f, k % 2 ? 2 * kCpu : kCpu);
    ASSERT_TRUE(log.QueriesMade());
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 19), platform::localDateTime(wall)); // the log's wall clock
    std::vector<double> f = Fields(lines[0]);
    EXPECT_EQ(f[0], 320);
    EXPECT_EQ(f[1], 180);
    EXPECT_EQ(f[2], 50);
    EXPECT_NEAR(f[3], 41 / (5.0 + 1.0 / 512), 0.05);
    EXPECT_GE(f[4], 0.0); // timestamps of finished frames were collected
    EXPECT_GE(f[5], f[4]);
    EXPECT_NEAR(f[6], (21 * 1000.0 / 512 + 20 * 1000.0 / 256) / 41, 0.005);
    EXPECT_NEAR(f[7], 1000.0 / 256, 0.005);
    // Date, gap, a name column 16 wide whatever the name (none is registered in this process),
    // gap, then the width padded to 5.
    EXPECT_EQ(lines[0].find("  320x180   scale  50%  "), 19u + 2u + 16u + 2u);
}

TEST_F(PerfLogTest, WindowWithoutGpuSampleWritesMinusOne) {
    MakeFolder();
    SetMarker(true);
    diagnostics::PerfLog& log = NewLog();
    // A single frame spans the whole window: its own timestamps are still pending.
    Frame(log, 0, 64, 36, 1.f, 5 * kSecond);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("  0.2 fps  gpu  -1.00 ms (max   0.00)  cpu 5000.00 ms (max 5000.00)"),
              std::string::npos)
        << lines[0];
}

TEST_F(PerfLogTest, FxPerfWithoutMarkerWritesToTheFirstCandidate) {
    MakeFolder();
    perf.Set("1");
    diagnostics::PerfLog& log = NewLog();
    for (int k = 0; k <= 40; ++k)
        Frame(log, k, 320, 180, 1.f);
    EXPECT_EQ(log.LogFolder(), folder.string() + "/");
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(PerfLogTest, MissingFolderWritesNothingAndRestartsTheWindow) {
    perf.Set("");
    diagnostics::PerfLog& log = NewLog();
    int k = 0;
    for (; Seconds(k) < 6.0; ++k)
        Frame(log, k, 320, 180, 1.f);
    EXPECT_FALSE(std::filesystem::exists(folder)); // never created
    // The writer thread must have tried the line due at 5 s before the folder appears.
    ASSERT_TRUE(ffglex::LineWriter::Flush(std::chrono::seconds(10)));
    MakeFolder();
    // The line due at 5 s was dropped and the next one is due 5 s after it, not at once.
    for (; Seconds(k) < 10.0; ++k) {
        Frame(log, k, 320, 180, 1.f);
        ASSERT_TRUE(Lines().empty()) << "written at " << Seconds(k) << " s";
    }
    Frame(log, k, 320, 180, 1.f);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(Fields(lines[0])[3], 40 / 5.0, 0.05); // the frames after 5 s, not since 0
}

TEST_F(PerfLogTest, MarkerDeletionStopsAndRecreationStartsAFreshWindow) {
    MakeFolder();
    SetMarker(true);
    diagnostics::PerfLog& log = NewLog();
    int k = 0;
    auto runUntil = [&](double until, auto&& afterFrame) {
        for (; Seconds(k) < until; ++k) {
            Frame(log, k, 320, 180, 1.f);
            afterFrame(Seconds(k));
        }
    };
    runUntil(11.0, [](double) {});
    EXPECT_EQ(Lines().size(), 2u); // at 5 s and 10 s

    SetMarker(false);
    double stopped = -1.0;
    runUntil(20.0, [&](double t) {
        if (stopped < 0 && !log.LoggingOn())
            stopped = t;
    });
    ASSERT_GE(stopped, 11.0);
    EXPECT_LE(stopped - 11.0, 6.0);
    EXPECT_EQ(Lines().size(), 2u);

    SetMarker(true);
    double started = -1.0, firstLine = -1.0;
    runUntil(40.0, [&](double t) {
        if (started < 0 && log.LoggingOn())
            started = t;
        if (firstLine < 0 && Lines().size() > 2)
            firstLine = t;
    });
    ASSERT_GE(started, 20.0);
    EXPECT_LE(started - 20.0, 6.0);
    ASSERT_GE(firstLine, 0.0);
    EXPECT_DOUBLE_EQ(firstLine - started, 5.0); // a fresh window, not the old one's schedule
    EXPECT_NEAR(Fields(Lines()[2])[3], 41 / (5.0 + 1.0 / 512), 0.05);
}

// A Documents folder on a network home that answers 1.5 s late: the scans wait on the writer's
// thread, the frames go on, and the marker is found all the same.
TEST_F(PerfLogTest, AStalledMarkerFolderHoldsNoFrame) {
    MakeFolder();
    SetMarker(true);
    diagnostics::PerfLog::SetScanRunner({});
    std::atomic<int> probes{0};
    diagnostics::PerfLog::SetPathProbe([&probes](const std::string& path) {
        ++probes;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return platform::pathExists(path);
    });
    diagnostics::PerfLog& log = NewLog();
    std::chrono::steady_clock::duration slowest{};
    int k = 0;
    for (; Seconds(k) < 8.0; ++k) {
        const auto start = std::chrono::steady_clock::now();
        Frame(log, k, 64, 36, 1.f);
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_LT(slowest, std::chrono::milliseconds(500))
        << std::chrono::duration<double, std::milli>(slowest).count() << " ms";
    ASSERT_TRUE(ffglex::LineWriter::Flush(std::chrono::seconds(10)));
    EXPECT_GE(probes.load(), 1);
    Frame(log, k, 64, 36, 1.f);
    EXPECT_TRUE(log.LoggingOn());
}

TEST_F(PerfLogTest, TwoInstancesInterleaveWithTheirOwnViewports) {
    MakeFolder();
    SetMarker(true);
    diagnostics::PerfLog& wide = NewLog();
    diagnostics::PerfLog& small = NewLog();
    for (int k = 0; Seconds(k) < 16.0; ++k) {
        Frame(wide, k, 320, 180, 1.f);
        Frame(small, k, 64, 36, 0.75f, kCpu, kFrameInterval / 2);
    }
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 6u);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<double> f = Fields(lines[i]);
        bool isWide = i % 2 == 0;
        EXPECT_EQ(f[0], isWide ? 320 : 64) << lines[i];
        EXPECT_EQ(f[1], isWide ? 180 : 36) << lines[i];
        EXPECT_EQ(f[2], isWide ? 100 : 75) << lines[i];
    }

    // GL teardown deletes the queries; a later frame makes new ones.
    wide.Release();
    EXPECT_FALSE(wide.QueriesMade());
    Frame(wide, 200, 320, 180, 1.f);
    EXPECT_TRUE(wide.QueriesMade());
}

} // namespace
