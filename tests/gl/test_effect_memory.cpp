// Echo history, the pre-pass and the state passes, through the memory test effect.
#include "modules/MemoryEffect.h"
#include "sdk/FFGLPluginInfo.h"
#include "support/ProbeFixture.h"

#include <cmath>

using namespace testing_support;

namespace {

// Frame i shows grey (i + 1) * 4 / 255, so a slot's red tells which frame it captured.
int CapturedFrame(float red) {
    return static_cast<int>(std::lround(red * 255.f / 4.f)) - 1;
}

class EffectMemory : public ProbeTest {
protected:
    void SetUp() override { LoadModule(TestModulePath(ModuleName())); }
    virtual const char* ModuleName() const { return "MemoryModule"; }

    // Renders frame `index` at host time `seconds`; returns the probe's first pixel.
    std::vector<float> At(int index, double seconds) {
        hostkit::HostTexture input;
        float grey = (index + 1) * 4 / 255.f;
        EXPECT_TRUE(input.Create(SolidImage(16, 8, grey, grey, grey, 1.f)));
        EXPECT_TRUE(host->SetTime(instance, seconds));
        EXPECT_TRUE(host->Process(instance, &input, *target));
        std::vector<float> px = target->ReadFloat();
        return {px[0], px[1], px[2], px[3]};
    }
};

// The capture rule with the interval the effect asked for, newest first.
struct EchoModel {
    int count;
    double interval;
    std::vector<int> frames; // captured frame per slot
    std::vector<double> times;
    int head = 0;
    double last = -1.0;
    void Capture(int frame, double now) {
        double elapsed = last < 0 ? 1e9 : now - last;
        bool refill = last < 0 || elapsed < 0 || elapsed > 1.5;
        if (!refill && elapsed < interval)
            return;
        if (refill) {
            frames.assign(count, frame);
            times.assign(count, now);
            head = 0;
        } else {
            frames[head] = frame;
            times[head] = now;
            head = (head + 1) % count;
        }
        last = now;
    }
    int Slot(int k) const { return ((head - 1 - std::min(k, count - 1)) % count + count) % count; }
};

TEST_F(EffectMemory, EchoRingCapturesAtTheDelayNewestFirst) {
    Start(16, 8);
    Set("Probe", kEchoSlots);
    for (float delay : {0.05f, 0.f}) {
        Set("Delay", delay);
        EchoModel model{4, std::max(0.02, static_cast<double>(delay)), {}, {}};
        const double start = delay > 0 ? 0.0 : 10.0; // the jump to 10 s refills the ring
        for (int i = 0; i < 14; ++i) {
            double now = start + i / 60.0;
            model.Capture(i, now);
            std::vector<float> slots = At(i, now);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(CapturedFrame(slots[k]), model.frames[model.Slot(k)])
                    << "delay " << delay << " frame " << i << " echo " << k;
        }
    }
}

TEST_F(EffectMemory, PauseOrBackwardsClockRefillsWithEqualAges) {
    Start(16, 8);
    Set("Probe", kEchoAges);
    for (int i = 0; i < 20; ++i)
        At(i, i / 60.0);
    for (double jump : {5.0, 2.0}) { // a pause of 4.7 s, then the clock running backwards
        std::vector<float> ages = At(30, jump);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(ages[k], 0.f) << jump;
        ages = At(31, jump + 0.05); // before the next capture is due
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(ages[k], 0.05f, 1e-4) << jump;
    }
}

TEST_F(EffectMemory, PreAndStateSizesAndContents) {
    Start(64, 36);
    Set("Probe", kPre);
    std::vector<float> pre = At(0, 0.0);
    EXPECT_EQ(pre[0], 64.f); // the pre-pass draws at the internal render size ...
    EXPECT_EQ(pre[1], 36.f);
    EXPECT_EQ(pre[2], 64.f); // ... into a full-size target on outputs of 720 lines or fewer
    EXPECT_EQ(pre[3], 36.f);
    // At half scale the main pass draws into an 8-bit target: the sizes come as n / 255.
    Set("Render_Scale", 3);
    Set("Probe", kPreOver255);
    pre = At(1, 1 / 60.0);
    EXPECT_NEAR(pre[0] * 255.f, 32.f, 1e-3);
    EXPECT_NEAR(pre[1] * 255.f, 18.f, 1e-3);
    EXPECT_NEAR(pre[2] * 255.f, 32.f, 1e-3);
    EXPECT_NEAR(pre[3] * 255.f, 18.f, 1e-3);
    Set("Render_Scale", 1);

    Set("Probe", kState);
    // Two state iterations per frame add (1, stateDt, stateIter) each, from a cleared pair at
    // the first frame: six frames so far.
    std::vector<float> state;
    for (int i = 2; i < 6; ++i)
        state = At(i, i / 60.0);
    EXPECT_EQ(state[0], 2.f * 6);
    EXPECT_EQ(state[2], 1.f * 6);
    EXPECT_NEAR(state[3], 1.f / 60, 1e-6);
    // A clock jump of more than a second clears the pair and resets stateDt.
    state = At(6, 3.0);
    EXPECT_EQ(state[0], 2.f);
    EXPECT_NEAR(state[1], 2.f / 60, 1e-3);
    EXPECT_NEAR(state[3], 1.f / 60, 1e-6);
    state = At(7, 3.0 + 1 / 30.0);
    EXPECT_NEAR(state[3], 1.f / 30, 1e-5);
}

class SingleEchoMemory : public EffectMemory {
protected:
    const char* ModuleName() const override { return "MemorySingleEcho"; }
};

TEST_F(SingleEchoMemory, OneSlotFeedsEverySamplerAndNoStatePassRuns) {
    Start(16, 8);
    Set("Probe", kEchoSlots);
    for (int i = 0; i < 12; ++i) {
        std::vector<float> slots = At(i, i / 60.0);
        // Without a Delay parameter the interval is the configured 0.1 s (as a float, a hair
        // above 6 frames): frame 0 fills the ring, frame 7 is the next capture.
        int expected = i >= 7 ? 7 : 0;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(CapturedFrame(slots[k]), expected) << "frame " << i << " echo " << k;
    }
    Set("Probe", kMemorySizes);
    std::vector<float> sizes = At(12, 12 / 60.0);
    EXPECT_EQ(sizes[0], 1.f);  // echoCount
    EXPECT_EQ(sizes[1], 16.f); // the state pair is bound at its size ...
    EXPECT_EQ(sizes[2], 8.f);
    Set("Probe", kState);
    EXPECT_EQ(At(13, 13 / 60.0)[0], 0.f); // ... but no pass wrote it
    Set("Probe", kPre);
    std::vector<float> pre = At(14, 14 / 60.0);
    EXPECT_EQ(pre[2], 48.f); // the fixed pre size
    EXPECT_EQ(pre[3], 24.f);
}

// A GL release and a new initialisation of one instance: the first frame re-creates every
// target and refills the echo ring.
TEST(EffectMemoryLifecycle, ReinitialisedInstanceRecreatesAndRefills) {
    std::string error;
    auto context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;
    MemoryEffect effect;
    FFGLViewportStruct viewport{0, 0, 16, 8};
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(16, 8, GL_RGBA32F));
    auto frame = [&](int index, double seconds) {
        hostkit::HostTexture input;
        float grey = (index + 1) * 4 / 255.f;
        EXPECT_TRUE(input.Create(SolidImage(16, 8, grey, grey, grey, 1.f)));
        FFGLTextureStruct texture{16, 8, 16, 8, input.handle};
        FFGLTextureStruct* textures[1] = {&texture};
        ProcessOpenGLStruct process{1, textures, target.fbo};
        effect.SetTime(seconds);
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, 16, 8);
        EXPECT_EQ(effect.ProcessOpenGL(&process), FF_SUCCESS);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        std::vector<float> px = target.ReadFloat();
        return std::vector<float>{px[0], px[1], px[2], px[3]};
    };
    ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
    ASSERT_EQ(effect.SetFloatParameter(0, kEchoSlots), FF_SUCCESS);
    for (int i = 0; i < 10; ++i)
        frame(i, i / 60.0);
    effect.DeInitGL();
    ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
    std::vector<float> slots = frame(10, 10 / 60.0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(CapturedFrame(slots[k]), 10) << k;
    effect.DeInitGL();
}

} // namespace
