/*
 * Drives one probe instance frame by frame and reads each result back as unrounded floats. Start
 * comes before Set and Frame, which need the instance it creates and, for Frame, its target.
 */
#include "support/ProbeFixture.h"

#include <algorithm>
#include <cmath>

namespace testing_support {

float Pixels::At(float u, float v, int c) const {
    // At width 64, u = 1 gives 64, which the clamp brings back to the last column, 63.
    int x = std::clamp(static_cast<int>(u * width), 0, width - 1);
    int y = std::clamp(static_cast<int>(v * height), 0, height - 1);
    return data[(static_cast<size_t>(y) * width + x) * 4 + c];
}

void ProbeTest::SetUp() {
    LoadModule(TestModulePath("ProbeModule"));
}

void ProbeTest::TearDown() {
    // The instance must go before the base TearDown deinitialises the host and drops the context.
    if (instance && host) {
        EXPECT_TRUE(host->Deinstantiate(instance));
    }
    instance = nullptr;
    target.reset();
    ModuleTest::TearDown();
}

void ProbeTest::Start(int w, int h) {
    width = w;
    height = h;
    instance = host->Instantiate(w, h);
    ASSERT_NE(instance, nullptr);
    target = std::make_unique<hostkit::HostFramebuffer>();
    ASSERT_TRUE(target->Create(w, h, GL_RGBA32F));
}

void ProbeTest::Set(const char* name, float value) {
    ASSERT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
}

Pixels ProbeTest::Frame(const hostkit::HostTexture& input) {
    // The first frame runs at time 0, the third at 2/60.
    EXPECT_TRUE(host->SetTime(instance, frameIndex / 60.0));
    ++frameIndex;
    EXPECT_TRUE(host->Process(instance, &input, *target));
    Pixels pixels;
    pixels.width = target->width;
    pixels.height = target->height;
    pixels.data = target->ReadFloat();
    return pixels;
}

} // namespace testing_support
