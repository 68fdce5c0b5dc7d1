#pragma once
// The probe module at a small viewport: set parameters by name, run frames at 60 frames a
// second of host time, and read the framework's fields back as floats.
#include "support/ModuleFixture.h"

#include <vector>

namespace testing_support {

enum Probe {
    kProbeMaskField = 0,
    kProbePhysics = 1,
    kProbeSizes = 2,
    kProbeInput = 3,
    kProbeMotionField = 4,
    kProbeRevealField = 5,
    kProbeGreen = 6,
    kProbeDisplacement = 7, // the physics pair's displacement (rg) beside the main pass's (ba)
};

struct Pixels {
    int width = 0, height = 0;
    std::vector<float> data;
    // Channel c of the pixel nearest uv (0..1, origin bottom left).
    float At(float u, float v, int c) const;
};

class ProbeTest : public ModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void Start(int width, int height);
    void Set(const char* name, float value);
    // One frame at host time frameIndex / 60 into a float framebuffer of the viewport size.
    Pixels Frame(const hostkit::HostTexture& input);

    void* instance = nullptr;
    int width = 0, height = 0;
    int frameIndex = 0;
    std::unique_ptr<hostkit::HostFramebuffer> target;
};

} // namespace testing_support
