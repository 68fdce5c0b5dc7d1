#include "diagnostics/PerfLog.h"

#include "platform/Platform.h"
#include "sdk/FFGLPluginInfo.h"
#include "sdk/ffglex/ForgetGLNames.h"
#include "sdk/ffglex/LineWriter.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

namespace diagnostics {

namespace {

// Shared by every instance of the process: one marker scan serves them all, so the folders
// are probed at most once per check interval whatever the instance count. The probing runs on
// the scan runner (the line writer's thread), never in a frame: a folder that stalls (a network
// home) holds up no frame, which keeps the last result meanwhile. The lock guards the record,
// never the probing.
struct SharedScan {
    PerfScanResult result;
    double nextScan = -std::numeric_limits<double>::infinity();
    bool inFlight = false;
    uint64_t generation = 0; // a reset makes a scan still running land nowhere
    std::vector<std::string> candidates;
    PerfLog::ScanRunner runner;
    std::function<bool(const std::string&)> probe;
};
std::mutex s_scanLock;

// Never destroyed: a scan on the writer's thread may still land while the process exits.
SharedScan& sharedScan() {
    alignas(SharedScan) static unsigned char storage[sizeof(SharedScan)];
    static SharedScan* scan = new (storage) SharedScan;
    return *scan;
}

// The record is never destroyed, but what it holds on the heap goes with the module: a host
// that loads and unloads the module again and again would otherwise lose the folder lists each
// time. It is emptied, not destroyed, so a scan that still lands while the process exits finds
// a valid record; without a runner or a probe the defaults serve.
struct ReleaseScanMemoryAtUnload {
    ~ReleaseScanMemoryAtUnload() {
        SharedScan released;
        std::lock_guard<std::mutex> guard(s_scanLock);
        SharedScan& shared = sharedScan();
        std::swap(released.result, shared.result);
        std::swap(released.candidates, shared.candidates);
        std::swap(released.runner, shared.runner);
        std::swap(released.probe, shared.probe);
    }
} s_releaseScanMemoryAtUnload;

bool probePath(const std::string& path) {
    std::function<bool(const std::string&)> probe;
    {
        std::lock_guard<std::mutex> guard(s_scanLock);
        probe = sharedScan().probe;
    }
    return probe ? probe(path) : platform::pathExists(path);
}

// One scan, on the runner's thread.
void RunScan(uint64_t generation) {
    std::vector<std::string> candidates;
    {
        std::lock_guard<std::mutex> guard(s_scanLock);
        candidates = sharedScan().candidates;
    }
    // Built once; an empty list is tried again on the next scan.
    const bool building = candidates.empty();
    if (building)
        candidates = PerfLogCandidateFolders();
    PerfScanResult scan =
        ScanForPerfMarker(platform::environmentVariable("FX_PERF", nullptr), candidates);
    std::lock_guard<std::mutex> guard(s_scanLock);
    SharedScan& shared = sharedScan();
    if (shared.generation != generation)
        return;
    shared.result = std::move(scan);
    shared.inFlight = false;
    if (building)
        shared.candidates = std::move(candidates);
}

// The registered name, which need not be terminated within its 16 characters.
std::string PluginName() {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Current();
    if (!info)
        return {};
    const char* name = info->GetPluginInfo()->PluginName;
    const size_t capacity = sizeof info->GetPluginInfo()->PluginName;
    return std::string(name, std::find(name, name + capacity, '\0'));
}

} // namespace

std::vector<std::string> PerfLogCandidateFolders() {
    std::vector<std::string> folders = platform::documentsFolders();
    for (std::string& folder : folders)
        folder += std::string("ZythFX") + platform::kPathSeparator;
    return folders;
}

PerfScanResult ScanForPerfMarker(bool perfVariableSet, const std::vector<std::string>& candidates) {
    for (const std::string& folder : candidates)
        if (probePath(folder + "perf_on"))
            return {true, folder};
    PerfScanResult result;
    result.wanted = perfVariableSet;
    if (perfVariableSet && !candidates.empty())
        result.folder = candidates.front();
    return result;
}

PerfLog::PerfLog()
    : PerfLog(Clock{platform::monotonicNanoseconds, platform::wallClockNanoseconds}) {}

PerfLog::PerfLog(Clock clockSource) : clock(std::move(clockSource)) {}

void PerfLog::ResetSharedScan() {
    std::lock_guard<std::mutex> guard(s_scanLock);
    SharedScan& shared = sharedScan();
    shared.result = PerfScanResult{};
    shared.nextScan = -std::numeric_limits<double>::infinity();
    shared.inFlight = false;
    ++shared.generation;
    shared.candidates.clear();
}

void PerfLog::SetScanRunner(ScanRunner runner) {
    std::lock_guard<std::mutex> guard(s_scanLock);
    sharedScan().runner = std::move(runner);
}

void PerfLog::SetPathProbe(std::function<bool(const std::string&)> probe) {
    std::lock_guard<std::mutex> guard(s_scanLock);
    sharedScan().probe = std::move(probe);
}

double PerfLog::Now() const {
    return static_cast<double>(clock.monotonicNanoseconds()) / 1e9;
}

void PerfLog::BeginFrame() {
    const double now = Now();
    CheckWanted(now);
    if (!loggingOn)
        return;

    frameStart = now;
    if (!queriesMade) {
        glGenQueries(kSlots, beginQueries);
        glGenQueries(kSlots, endQueries);
        std::fill(std::begin(pending), std::end(pending), false);
        currentSlot = 0;
        queriesMade = true;
    }
    CollectGpuSamples();
    if (!pending[currentSlot])
        glQueryCounter(beginQueries[currentSlot], GL_TIMESTAMP);
}

void PerfLog::CheckWanted(double now) {
    bool due = false;
    uint64_t generation = 0;
    ScanRunner runner;
    {
        std::lock_guard<std::mutex> guard(s_scanLock);
        SharedScan& shared = sharedScan();
        // A scan time far ahead means the clock was reset under us: scan now.
        due = !shared.inFlight && (now >= shared.nextScan || shared.nextScan > now + 10.0);
        if (due) {
            shared.nextScan = now + kCheckInterval;
            shared.inFlight = true;
            generation = shared.generation;
            runner = shared.runner;
        }
    }
    if (due) {
        auto scan = [generation] { RunScan(generation); };
        const bool queued = runner ? runner(scan) : ffglex::LineWriter::PostJob(scan);
        // A scan that found no room waits for the next interval.
        if (!queued) {
            std::lock_guard<std::mutex> guard(s_scanLock);
            if (sharedScan().generation == generation)
                sharedScan().inFlight = false;
        }
    }
    PerfScanResult scan;
    {
        std::lock_guard<std::mutex> guard(s_scanLock);
        scan = sharedScan().result;
    }
    logFolder = scan.folder;
    if (!scan.wanted) {
        loggingOn = false;
        return;
    }
    if (!loggingOn) {
        StartWindow(now);
        loggingOn = true;
    }
}

void PerfLog::StartWindow(double now) {
    nextLine = now + kLineInterval;
    windowStart = now;
    frames = 0;
    gpuSamples = 0;
    cpuTotal = cpuMax = 0.0;
    gpuTotal = gpuMax = 0.0;
}

// Never waits: a slot whose result the driver does not have yet stays pending.
void PerfLog::CollectGpuSamples() {
    for (int i = 0; i < kSlots; ++i) {
        if (!pending[i])
            continue;
        GLint available = 0;
        glGetQueryObjectiv(endQueries[i], GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
            continue;
        GLuint64 begin = 0, end = 0;
        glGetQueryObjectui64v(beginQueries[i], GL_QUERY_RESULT, &begin);
        glGetQueryObjectui64v(endQueries[i], GL_QUERY_RESULT, &end);
        pending[i] = false;
        if (begin >= end)
            continue;
        const double sample = static_cast<double>(end - begin) / 1e6;
        ++gpuSamples;
        gpuTotal += sample;
        gpuMax = std::max(gpuMax, sample);
    }
}

void PerfLog::EndFrame(int viewportWidth, int viewportHeight, float scale) {
    if (!loggingOn)
        return;
    const double now = Now();
    if (!pending[currentSlot]) {
        glQueryCounter(endQueries[currentSlot], GL_TIMESTAMP);
        pending[currentSlot] = true;
        currentSlot = (currentSlot + 1) % kSlots;
    }
    const double cpu = (now - frameStart) * 1000.0;
    ++frames;
    cpuTotal += cpu;
    cpuMax = std::max(cpuMax, cpu);
    if (now >= nextLine)
        WriteLine(now, viewportWidth, viewportHeight, scale);
}

void PerfLog::WriteLine(double now, int viewportWidth, int viewportHeight, float scale) {
    const double elapsed = std::max(now - windowStart, 0.001);
    const double gpuMean = gpuSamples > 0 ? gpuTotal / gpuSamples : -1.0;
    const double cpuMean = cpuTotal / (frames > 0 ? frames : 1);
    const std::string stamp = platform::localDateTime(clock.wallNanoseconds());
    const std::string name = PluginName();
    auto print = [&](char* out, size_t size) {
        return std::snprintf(out, size,
                             "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max "
                             "%6.2f)  cpu %5.2f ms (max %5.2f)\n",
                             stamp.c_str(), name.c_str(), viewportWidth, viewportHeight,
                             static_cast<double>(scale) * 100.0, frames / elapsed, gpuMean, gpuMax,
                             cpuMean, cpuMax);
    };
    const int length = print(nullptr, 0);
    if (length > 0) {
        std::string line(static_cast<size_t>(length) + 1, '\0');
        print(line.data(), line.size());
        line.resize(static_cast<size_t>(length));
        // Written on the writer's thread. A missing folder, an unwritable file or a full queue
        // drops the line quietly; the window restarts.
        ffglex::LineWriter::Post(logFolder + "perf.log", std::move(line));
    }
    StartWindow(now);
}

void PerfLog::Release() {
    if (queriesMade) {
        if (!ffglex::ForgetGLNames::Active()) {
            glDeleteQueries(kSlots, beginQueries);
            glDeleteQueries(kSlots, endQueries);
        }
        std::fill(std::begin(beginQueries), std::end(beginQueries), 0u);
        std::fill(std::begin(endQueries), std::end(endQueries), 0u);
        queriesMade = false;
    }
    std::fill(std::begin(pending), std::end(pending), false);
}

} // namespace diagnostics
