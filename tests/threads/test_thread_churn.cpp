// Two output windows, each on a thread of its own with its own GL context, instantiating,
// querying, rendering and deinstantiating at the same time, as hosts with several outputs do:
// no call on a live instance may be refused, and no output may differ from its twin's.
#include "CallObserver.h"
#include "GLContext.h"
#include "Host.h"
#include "HostTextures.h"
#include "Module.h"
#include "ModuleMapping.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 40;
constexpr int kInstances = 4;
constexpr int kQueryPasses = 20;
// A frame costs far more than the other calls on a software rasteriser: every tenth round
// renders, two instances whose outputs must match.
constexpr int kRenderEvery = 10;
constexpr int kWidth = 48, kHeight = 27;

// Counts the threads inside plugMain at once, so the test knows the calls really overlapped.
class Overlap : public hostkit::CallObserver {
public:
    explicit Overlap(std::atomic<int>& inside, std::atomic<int>& most)
        : inside(inside), most(most) {}
    void Before(const hostkit::CallRecord&) override {
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void After(const hostkit::CallRecord&, std::vector<std::string>*) override { --inside; }

private:
    std::atomic<int>& inside;
    std::atomic<int>& most;
};

// Start together, so the two windows' churn runs side by side rather than one after the other.
class StartLine {
public:
    void Arrive() {
        std::unique_lock<std::mutex> guard(lock);
        if (++arrived == 2)
            go.notify_all();
        go.wait(guard, [this] { return arrived == 2; });
    }

private:
    std::mutex lock;
    std::condition_variable go;
    int arrived = 0;
};

struct WindowResult {
    int refused = 0; // calls on live instances that failed
    std::vector<std::string> problems;
};

void Churn(const hostkit::Module& module, hostkit::GLContext& context, Overlap& overlap,
           StartLine& start, WindowResult& result) {
    auto problem = [&result](const std::string& text) {
        ++result.refused;
        if (result.problems.size() < 5)
            result.problems.push_back(text);
    };
    if (!context.MakeCurrent()) {
        problem("cannot make the window's context current");
        start.Arrive();
        return;
    }
    hostkit::Host host(module);
    host.AddObserver(&overlap);
    hostkit::HostTexture input;
    hostkit::HostFramebuffer output, twinOutput;
    input.Create(testing_support::SolidImage(kWidth, kHeight, 0.9f, 0.4f, 0.1f, 1.f));
    output.Create(kWidth, kHeight);
    twinOutput.Create(kWidth, kHeight);
    start.Arrive();
    // Keeps the context's programs in the cache between rounds, as a host's other effects do,
    // so that the rounds are quick and many.
    void* resident = host.Instantiate(kWidth, kHeight);
    if (!resident)
        problem("instantiate failed");
    const std::vector<hostkit::ParamInfo> params = host.Parameters(resident);
    for (int round = 0; round < kRounds; ++round) {
        // Several instances at once, made and dropped while the other window queries its own,
        // so the list of live instances grows and shrinks under the other thread's look-ups.
        std::vector<void*> live;
        for (int i = 0; i < kInstances; ++i) {
            if (void* instance = host.Instantiate(kWidth, kHeight))
                live.push_back(instance);
            else
                problem("instantiate failed in round " + std::to_string(round));
        }
        // Straight through plugMain, without the host's GL state check around each call:
        // these calls touch no GL, and many of them fall inside the other window's
        // instantiations and deinstantiations.
        for (int pass = 0; pass < kQueryPasses; ++pass) {
            for (const hostkit::ParamInfo& param : params) {
                for (void* id : live) {
                    SetParameterStruct value{param.index, ffMixedFromFloat(param.defaultValue)};
                    if (module.plugMain(FF_GET_PARAMETER, ffMixedFromUInt(param.index), id)
                                .UIntValue == FF_FAIL ||
                        module.plugMain(FF_SET_PARAMETER, ffMixedFromPointer(&value), id)
                                .UIntValue == FF_FAIL)
                        problem(param.name + " refused in round " + std::to_string(round));
                }
            }
        }
        if (round % kRenderEvery == 0 && live.size() >= 2) {
            for (void* id : {live[0], live[1]})
                if (!host.SetTime(id, round / 60.0))
                    problem("set time refused");
            if (!host.Process(live[0], &input, output) ||
                !host.Process(live[1], &input, twinOutput))
                problem("process refused in round " + std::to_string(round));
            else if (output.ReadImage().rgba != twinOutput.ReadImage().rgba)
                problem("twin outputs differ in round " + std::to_string(round));
        }
        // From the middle out, so the list closes gaps rather than only losing its end.
        std::rotate(live.begin(), live.begin() + static_cast<long>(live.size() / 2), live.end());
        for (void* id : live)
            if (!host.Deinstantiate(id))
                problem("deinstantiate refused in round " + std::to_string(round));
    }
    if (resident && !host.Deinstantiate(resident))
        problem("deinstantiate refused");
    for (const std::string& violation : host.Violations())
        problem(violation);
    input.Release();
    output.Release();
    twinOutput.Release();
    context.ReleaseCurrent();
}

TEST(ThreadChurn, TwoContextsOnTwoThreadsNeverRefuseALiveCall) {
    // Everything process-wide in play: the log's shared scan and line writer, and the pass
    // timer, which is read when the module loads.
    testing_support::PerformanceLogOn perfLog;
    testing_support::ScopedVariable passTimes{"FX_PASS_TIMES", "1"};

    std::unique_ptr<hostkit::GLContext> contexts[2];
    for (auto& context : contexts) {
        std::string error;
        context = hostkit::GLContext::Create(&error);
        ASSERT_TRUE(context) << error;
        context->ReleaseCurrent();
    }
    std::string error;
    std::unique_ptr<hostkit::Module> module =
        hostkit::Module::Load(testing_support::ShippedModulePath(), &error);
    ASSERT_TRUE(module) << error;

    std::atomic<int> inside{0}, most{0};
    Overlap overlap[2] = {Overlap(inside, most), Overlap(inside, most)};
    StartLine start;
    WindowResult results[2];
    std::thread windows[2];
    for (int w = 0; w < 2; ++w)
        windows[w] = std::thread(Churn, std::cref(*module), std::ref(*contexts[w]),
                                 std::ref(overlap[w]), std::ref(start), std::ref(results[w]));
    for (std::thread& window : windows)
        window.join();
    EXPECT_TRUE(hostkit::Host(*module).Deinitialise());

    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(results[w].refused, 0) << "window " << w;
        for (const std::string& text : results[w].problems)
            ADD_FAILURE() << "window " << w << ": " << text;
    }
    EXPECT_EQ(most.load(), 2) << "the two windows' calls never overlapped";
    // The log's writer holds the module until it has been idle a while; the test ends once it
    // has let go, so that the process never exits under it (ThreadSanitizer keeps the file
    // mapped, so there the wait runs to its end).
    module.reset();
    testing_support::WaitUntilUnmapped(testing_support::ShippedModulePath());
}

} // namespace
