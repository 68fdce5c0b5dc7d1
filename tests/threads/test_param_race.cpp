// A host's UI thread, with no GL context, sets and reads values while the render thread draws
// frames with them: every value reaches a frame whole, and ThreadSanitizer sees no race.
#include "GLContext.h"
#include "Host.h"
#include "HostTextures.h"
#include "Module.h"
#include "ModuleMapping.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

TEST(ParamRace, ValuesSetFromAUIThreadWhileFramesRun) {
    std::string error;
    std::unique_ptr<hostkit::GLContext> context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;
    const size_t threadsBefore = testing_support::ThreadCount(); // the driver's included
    std::unique_ptr<hostkit::Module> module =
        hostkit::Module::Load(testing_support::ShippedModulePath(), &error);
    ASSERT_TRUE(module) << error;
    auto host = std::make_unique<hostkit::Host>(*module);
    const std::vector<hostkit::ParamInfo> params = host->Parameters();
    ASSERT_FALSE(params.empty());
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(testing_support::SolidImage(48, 27, 0.9f, 0.5f, 0.1f, 1.f)));
    hostkit::HostFramebuffer output;
    ASSERT_TRUE(output.Create(48, 27));
    void* instance = host->Instantiate(48, 27);
    ASSERT_NE(instance, nullptr);

    // Two values per parameter that differ in every byte; a read may only ever see one of them.
    const float values[2] = {0.25f, 0.7109375f};
    std::atomic<bool> stop{false};
    std::atomic<int> sets{0}, torn{0};
    std::thread ui([&] {
        for (int round = 0; !stop; ++round) {
            for (uint32_t index = 0; index < params.size(); ++index) {
                if (params[index].type == FF_TYPE_OPTION)
                    continue;
                SetParameterStruct record{index, ffMixedFromFloat(values[round % 2])};
                module->plugMain(FF_SET_PARAMETER, ffMixedFromPointer(&record), instance);
                const float read = ffFloatFromMixed(
                    module->plugMain(FF_GET_PARAMETER, ffMixedFromUInt(index), instance));
                torn += read != values[0] && read != values[1];
                ++sets;
            }
            // A person at the controls, not a spinning core: the frames get their share.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int frame = 0; frame < 40; ++frame) {
        ASSERT_TRUE(host->SetTime(instance, frame / 60.0));
        ASSERT_TRUE(host->Process(instance, &input, output));
    }
    stop = true;
    ui.join();
    EXPECT_GT(sets.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_TRUE(host->Deinstantiate(instance));
    input.Release();
    output.Release();
    EXPECT_TRUE(host->Deinitialise());
    host.reset();
    module.reset();
    // The writer ends once idle: the test ends with no thread of the module left.
    EXPECT_TRUE(testing_support::WaitForThreads(threadsBefore));
}

} // namespace
