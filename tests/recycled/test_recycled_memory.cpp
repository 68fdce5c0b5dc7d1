// New render targets on a driver that recycles memory: a target that a pass reads before its
// first write must be cleared when it is made, so the picture does not depend on what the
// memory held before. The same frames, drawn once on fresh zeroed memory and once on leftovers,
// must come out the same.
#include "RecycledTexImage.h"

#include "support/ModuleFixture.h"

#include "SyntheticDancer.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using testing_support::ModuleTest;

namespace {

class RecycledMemory : public ModuleTest {
protected:
    void SetUp() override {
        // Host-driven time: both runs draw the same animation frames.
        setenv("FX_DEMO_CLOCK", "1", 1);
        LoadModule(testing_support::ShippedModulePath());
    }
    void TearDown() override {
        recycled::FillNewTexturesWithLeftovers(false);
        ModuleTest::TearDown();
        unsetenv("FX_DEMO_CLOCK");
    }

    // The first frames of a new instance with the reveal trail on; each frame's output.
    std::vector<std::vector<float>> Run(bool leftovers) {
        const int w = 64, h = 36;
        std::vector<std::vector<float>> frames;
        hostkit::HostTexture input;
        EXPECT_TRUE(input.Create(hostkit::DancerFrame(w, h, 0.0)));
        hostkit::HostFramebuffer target;
        EXPECT_TRUE(target.Create(w, h, GL_RGBA32F));
        recycled::FillNewTexturesWithLeftovers(leftovers);
        void* instance = host->Instantiate(w, h);
        EXPECT_NE(instance, nullptr);
        if (!instance)
            return frames;
        for (const char* name : {"Motion_Mode", "Scope"})
            host->SetParameter(instance, ParamIndex(name), 1.f);
        for (int frame = 0; frame < 6; ++frame) {
            input.Upload(hostkit::DancerFrame(w, h, frame / 30.0));
            host->SetTime(instance, frame / 30.0);
            EXPECT_TRUE(host->Process(instance, &input, target));
            frames.push_back(target.ReadFloat());
        }
        recycled::FillNewTexturesWithLeftovers(false);
        EXPECT_TRUE(host->Deinstantiate(instance));
        return frames;
    }
};

TEST_F(RecycledMemory, TheFirstFramesDoNotShowWhatNewTargetsHeld) {
    std::vector<std::vector<float>> zeroed = Run(false);
    std::vector<std::vector<float>> recycled = Run(true);
    ASSERT_EQ(zeroed.size(), recycled.size());
    for (size_t f = 0; f < zeroed.size(); ++f) {
        float worst = 0.f;
        for (size_t i = 0; i < zeroed[f].size(); ++i)
            worst = std::max(worst, std::fabs(zeroed[f][i] - recycled[f][i]));
        EXPECT_LT(worst, 1e-4f) << "frame " << f;
    }
}

} // namespace
