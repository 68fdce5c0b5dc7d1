#pragma once
// The performance log. Each instance measures its frame rate, the CPU time of its render call
// and the GPU time of its frame, and every 5 seconds appends one line to "perf.log". It is on
// while FX_PERF is set or a file named "perf_on" sits in one of the candidate folders; a
// marker created or deleted while the host runs is noticed within about 3 seconds. While it is
// off it writes no file and makes no GL query. The marker is looked for, and lines are
// appended, by the line writer's thread, never by the frame.
#include "sdk/ffglex/GL.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace diagnostics {

// Where the log may go, in the order they are searched: each Documents folder of the user
// followed by "ZythFX" and the path separator.
std::vector<std::string> PerfLogCandidateFolders();

struct PerfScanResult {
    bool wanted = false;
    std::string folder; // empty, or ending in the path separator
};

// The first candidate holding a "perf_on" entry switches the log on and receives it; with
// FX_PERF set and no marker anywhere the log goes to the first candidate.
PerfScanResult ScanForPerfMarker(bool perfVariableSet, const std::vector<std::string>& candidates);

class PerfLog {
public:
    // Where the log's times come from; tests drive both by hand.
    struct Clock {
        std::function<int64_t()> monotonicNanoseconds;
        std::function<int64_t()> wallNanoseconds; // since the Unix epoch, shown in local time
    };

    // Runs a marker scan later, on another thread; false when it cannot be queued.
    using ScanRunner = std::function<bool(std::function<void()> scan)>;

    PerfLog();
    explicit PerfLog(Clock clock);
    PerfLog(const PerfLog&) = delete;
    PerfLog& operator=(const PerfLog&) = delete;

    // Before the frame's first pass: takes the latest scan's answer to whether logging is
    // wanted (and queues a new scan every 3 s), collects finished GPU samples and stamps the
    // frame's GPU begin.
    void BeginFrame();
    // Last in the render call, with the host viewport read at its start and the render scale:
    // stamps the GPU end, adds the CPU time and writes the line when it is due.
    void EndFrame(int viewportWidth, int viewportHeight, float scale);
    // At GL teardown, on the context that made the queries.
    void Release();

    bool LoggingOn() const { return loggingOn; }
    bool QueriesMade() const { return queriesMade; }
    const std::string& LogFolder() const { return logFolder; }

    // Forgets the process-wide scan result and candidate folders, as a fresh module load would.
    static void ResetSharedScan();
    // Where scans run (the line writer, when empty) and how a marker path is probed
    // (platform::pathExists, when empty): tests run scans at once, or make folders stall.
    static void SetScanRunner(ScanRunner runner);
    static void SetPathProbe(std::function<bool(const std::string&)> probe);

private:
    static constexpr int kSlots = 4;
    static constexpr double kCheckInterval = 3.0;
    static constexpr double kLineInterval = 5.0;

    double Now() const;
    void CheckWanted(double now);
    void StartWindow(double now);
    void CollectGpuSamples();
    void WriteLine(double now, int viewportWidth, int viewportHeight, float scale);

    Clock clock;
    bool loggingOn = false;
    bool queriesMade = false;
    // Ring of GPU timestamp pairs, read only once the driver has the result.
    GLuint beginQueries[kSlots] = {};
    GLuint endQueries[kSlots] = {};
    bool pending[kSlots] = {};
    int currentSlot = 0;
    double nextLine = 0.0;
    double windowStart = 0.0;
    double frameStart = 0.0;
    double cpuTotal = 0.0, cpuMax = 0.0; // ms
    double gpuTotal = 0.0, gpuMax = 0.0; // ms
    int32_t frames = 0;
    int32_t gpuSamples = 0;
    std::string logFolder;
};

} // namespace diagnostics
