// The bare SDK path with a plain test effect: instantiation, uniforms, the frame clock as the
// program sees it, and a shader that does not compile.
#include "support/HostLogLines.h"
#include "support/ModuleFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

using testing_support::ModuleTest;

namespace {

// Values for the effect's "Show" parameter, which picks what its pixels report. With kShowClock
// the four channels are read below as time, deltaTime, frame and resolution.x; with kShowBeat the
// first three are bpm, phase and resolution.y.
const float kShowInput = 0.f, kShowClock = 1.f, kShowBeat = 2.f;

class SdkPath : public ModuleTest {
protected:
    void SetUp() override { LoadModule(testing_support::TestModulePath("PlainEffect")); }

    // Processes one frame into a float target and returns its first pixel.
    std::vector<float> Frame(void* instance) {
        // A float target holds numbers such as 4095.9 or 120 unclamped. Creation is checked with
        // EXPECT because ASSERT can't be used in a function that returns a value.
        hostkit::HostFramebuffer target;
        EXPECT_TRUE(target.Create(4, 2, GL_RGBA32F));
        ProcessFrame(instance, *input, target);
        std::vector<float> px = target.ReadFloat();
        return {px[0], px[1], px[2], px[3]};
    }

    // Must run before Frame(), which dereferences `input`; the pointer is null until then.
    void MakeInput() {
        input = std::make_unique<hostkit::HostTexture>();
        ASSERT_TRUE(input->Create(testing_support::SolidImage(4, 2, 0.5f, 0.25f, 1.f, 1.f)));
    }

    std::unique_ptr<hostkit::HostTexture> input;
};

TEST_F(SdkPath, DrawsWithParameterUniformsFromAPartlyFilledInput) {
    void* instance = host->Instantiate(8, 4);
    ASSERT_NE(instance, nullptr);
    // The picture fills the lower-left 8 x 4 of a 16 x 16 texture whose rest is red: any
    // sample outside maxUV would show red.
    hostkit::Image picture = testing_support::SolidImage(8, 4, 0.2f, 0.4f, 0.6f, 1.f);
    hostkit::HostTexture texture;
    hostkit::Image full = testing_support::SolidImage(16, 16, 1.f, 0.f, 0.f, 1.f);
    ASSERT_TRUE(texture.Create(full));
    // The storage was created 16 x 16; shrinking these fields afterwards makes only the 8 x 4
    // corner count as picture, so maxUV is (8/16, 4/16) = (0.5, 0.25).
    texture.width = 8;
    texture.height = 4;
    texture.Upload(picture);
    // With this gain the brightest colour channel reaches 0.6 * 1.5 = 0.9, still below 1, so
    // clamping can't hide a wrong gain.
    ASSERT_TRUE(host->SetParameter(instance, ParamIndex("Gain"), 1.5f));
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(8, 4));
    ProcessFrame(instance, texture, target);
    std::vector<float> px = target.ReadFloat();
    for (size_t i = 0; i < px.size(); i += 4) {
        ASSERT_NEAR(px[i], 0.2f * 1.5f, 2.f / 255) << i / 4;
        ASSERT_NEAR(px[i + 1], 0.4f * 1.5f, 2.f / 255) << i / 4;
        ASSERT_NEAR(px[i + 2], 0.6f * 1.5f, 2.f / 255) << i / 4;
        ASSERT_NEAR(px[i + 3], 1.f, 1.f / 255) << i / 4;
    }
    EXPECT_TRUE(host->Deinstantiate(instance));
}

TEST_F(SdkPath, HostDrivenClockFollowsHostTimeModulo4096) {
    // "0" selects the clock driven by SetTime. It is set before Instantiate so that the instance
    // never runs on another clock.
    setenv("FX_DEMO_CLOCK", "0", 1);
    MakeInput();
    void* instance = host->Instantiate(4, 2);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(host->SetParameter(instance, ParamIndex("Show"), kShowClock));

    std::vector<float> c = Frame(instance); // no time ever sent
    EXPECT_EQ(c[0], 0.f);
    EXPECT_EQ(c[1], 0.f);
    EXPECT_EQ(c[2], 1.f); // first frame number
    EXPECT_EQ(c[3], 4.f); // resolution.x

    struct Step {
        double hostTime;
        float time, deltaTime;
    };
    // Time is host time modulo 4096. The delta is held to 0 to 0.25: the first jump and the later
    // 2 s jump both give 0.25, the wrap from 4095.9 to 0.1 gives 0 instead of a negative step, and
    // a repeated time gives 0.
    const Step steps[] = {
        {4095.9, 4095.9f, 0.25f}, {4096.1, 0.1f, 0.f},   {4096.15, 0.15f, 0.05f},
        {4098.15, 2.15f, 0.25f},  {4098.15, 2.15f, 0.f},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(host->SetTime(instance, step.hostTime));
        c = Frame(instance);
        EXPECT_NEAR(c[0], step.time, 1e-3) << step.hostTime;
        EXPECT_NEAR(c[1], step.deltaTime, 1e-3) << step.hostTime;
    }
    // The frame without a time was number 1, and the five steps bring it to 6.
    EXPECT_EQ(c[2], 6.f); // one frame per process call

    ASSERT_TRUE(host->SetParameter(instance, ParamIndex("Show"), kShowBeat));
    c = Frame(instance);
    // 120 bpm and phase 0 are what the program sees until the host sends beat info.
    EXPECT_EQ(c[0], 120.f);
    EXPECT_EQ(c[1], 0.f);
    ASSERT_TRUE(host->SetBeatInfo(instance, 128.f, 0.75f));
    c = Frame(instance);
    EXPECT_EQ(c[0], 128.f);
    EXPECT_EQ(c[1], 0.75f);
    EXPECT_EQ(c[2], 2.f); // resolution.y
    EXPECT_TRUE(host->Deinstantiate(instance));
    unsetenv("FX_DEMO_CLOCK");
}

TEST_F(SdkPath, WallClockFirstStepIsTheTimeSinceConstruction) {
    // Cleared here so that the result doesn't depend on the environment or on an earlier test.
    unsetenv("FX_DEMO_CLOCK");
    MakeInput();
    void* instance = host->Instantiate(4, 2);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(host->SetParameter(instance, ParamIndex("Show"), kShowClock));
    // Following this time would give 1000 and break the bound of 30 below.
    ASSERT_TRUE(host->SetTime(instance, 1000.0)); // ignored by the wall clock
    std::vector<float> first = Frame(instance);
    EXPECT_GT(first[0], 0.f);
    EXPECT_LT(first[0], 30.f);
    // The previous reading counts as zero, so the first delta equals the whole time elapsed so
    // far.
    EXPECT_EQ(first[1], first[0]);
    std::vector<float> second = Frame(instance);
    EXPECT_GE(second[0], first[0]);
    EXPECT_NEAR(second[1], second[0] - first[0], 1e-6);
    EXPECT_TRUE(host->Deinstantiate(instance));
}

TEST_F(SdkPath, ShaderThatDoesNotCompileFailsInstantiationAndLeavesNothing) {
    // The host was built from the module, so it is shut down and destroyed before the module goes.
    host->Deinitialise(); // the plain module's prototype, built by the parameter query
    host.reset();
    module.reset();
    std::string error;
    module = hostkit::Module::Load(testing_support::TestModulePath("BrokenEffect"), &error);
    ASSERT_TRUE(module) << error;
    host = std::make_unique<hostkit::Host>(*module);

    // Created before Instantiate so that it can catch the message logged during the failure.
    testing_support::HostLogLines log(*module);
    void* instance = host->Instantiate(8, 8);
    EXPECT_EQ(instance, nullptr);
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a "begins with" test.
    EXPECT_EQ(lines[0].rfind("Fragment Shader error: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("undeclaredGain"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find('\n'), std::string::npos) << "one line: " << lines[0];
    // A failed instantiation returns no handle to ask about, so low object names are probed
    // directly. The check also needs the fixture itself to hold no such objects under these names.
    for (GLuint name = 1; name < 64; ++name) {
        EXPECT_FALSE(glIsProgram(name)) << name;
        EXPECT_FALSE(glIsShader(name)) << name;
        EXPECT_FALSE(glIsVertexArray(name)) << name;
        EXPECT_FALSE(glIsBuffer(name)) << name;
    }
}

} // namespace
