// A UI thread without a GL context sets and reads the values of an instance while the render
// thread deinstantiates it, as an OBS plugin does: every call is either answered by the live
// instance or refused, none touches freed memory (the sanitizer builds see that), and once the
// deinstantiation has returned every call is refused.
#include "GLContext.h"
#include "Host.h"
#include "Module.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kRounds = 60;
constexpr int kWidth = 48, kHeight = 27;

struct UiResult {
    long answered = 0;
    long refusedWhileLive = 0;
    long answeredAfterGone = 0;
};

struct Shared {
    std::atomic<void*> current{nullptr}; // the instance the UI thread calls
    std::atomic<bool> gone{false};       // current has been deinstantiated
    std::atomic<bool> stop{false};
    std::atomic<long> iterations{0}; // UI loop turns, so the render thread can wait for some
};

// Waits until the UI thread has begun and finished a turn after this point.
void AwaitUiTurn(Shared& shared) {
    const long seen = shared.iterations.load();
    while (shared.iterations.load() < seen + 2)
        std::this_thread::yield();
}

void UiThread(const hostkit::Module& module, Shared& shared, UiResult& result) {
    uint32_t index = 0;
    for (; !shared.stop.load(); ++shared.iterations) {
        void* id = shared.current.load();
        if (!id)
            continue;
        const bool wasGone = shared.gone.load();
        SetParameterStruct value{index, ffMixedFromFloat(0.25f)};
        const FFMixed set = module.plugMain(FF_SET_PARAMETER, ffMixedFromPointer(&value), id);
        const FFMixed get = module.plugMain(FF_GET_PARAMETER, ffMixedFromUInt(index), id);
        const FFMixed text = module.plugMain(FF_GET_PARAMETER_DISPLAY, ffMixedFromUInt(index), id);
        const bool anyAnswered =
            set.UIntValue == FF_SUCCESS || get.UIntValue != FF_FAIL || text.UIntValue != FF_FAIL;
        if (wasGone && anyAnswered)
            ++result.answeredAfterGone;
        else if (anyAnswered)
            ++result.answered;
        index = (index + 1) % 6;
    }
}

TEST(DeinstantiateRace, ValuesFromAThreadWithoutContextNeverReachADestroyedInstance) {
    std::string error;
    std::unique_ptr<hostkit::GLContext> context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;
    std::unique_ptr<hostkit::Module> module =
        hostkit::Module::Load(testing_support::ShippedModulePath(), &error);
    ASSERT_TRUE(module) << error;
    hostkit::Host host(*module);
    // Keeps the programs in the cache, so that a round costs an instantiation, not a compile.
    void* resident = host.Instantiate(kWidth, kHeight);
    ASSERT_NE(resident, nullptr);

    Shared shared;
    UiResult ui;
    std::thread uiThread(UiThread, std::cref(*module), std::ref(shared), std::ref(ui));
    int failedRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        void* instance = host.Instantiate(kWidth, kHeight);
        if (!instance) {
            ++failedRounds;
            continue;
        }
        shared.gone.store(false);
        shared.current.store(instance);
        // Let the UI thread's calls get going, then pull the instance from under them.
        std::this_thread::yield();
        if (!host.Deinstantiate(instance))
            ++failedRounds;
        shared.gone.store(true);
        // Calls after the deinstantiation; the next instance, which may take the same address,
        // comes only once the UI thread has let go of this one.
        AwaitUiTurn(shared);
        shared.current.store(nullptr);
        AwaitUiTurn(shared);
    }
    shared.stop.store(true);
    uiThread.join();

    EXPECT_EQ(failedRounds, 0);
    EXPECT_GT(ui.answered, 0) << "the UI thread never reached a live instance";
    EXPECT_EQ(ui.answeredAfterGone, 0) << "a deinstantiated instance answered";
    EXPECT_TRUE(host.Deinstantiate(resident));
    EXPECT_TRUE(host.Deinitialise());
    EXPECT_TRUE(host.Violations().empty()) << host.Violations().front();
}

} // namespace
