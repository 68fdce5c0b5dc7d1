// Instances of the shipped module share linked programs per GL context: a second instance
// links nothing new, each instance still draws with its own parameters, a release keeps the
// programs another instance uses, and another context gets programs of its own.
#include "support/GLReadback.h"
#include "support/ModuleFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using testing_support::ModuleTest;

namespace {

using Vec3 = std::array<float, 3>;

const int kWidth = 32, kHeight = 4;
const float kMagenta = 1, kMono = 3;
const float kGrey = 64 / 255.f;

// Float target and expectations from the uploaded byte: GPU float arithmetic only.
const float kTol = 1e-3f;

int LivePrograms() {
    return static_cast<int>(testing_support::LiveProgramNames().size());
}

// Per context: the host's picture and target, which a context does not share.
struct Surfaces {
    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    bool Create() {
        return input.Create(testing_support::SolidImage(kWidth, kHeight, kGrey, kGrey, kGrey, 1)) &&
               target.Create(kWidth, kHeight, GL_RGBA32F);
    }
};

// The two looks on the grey input, with Contrast and Glow at 0.
struct Look {
    float palette, invert;
    Vec3 colour;
};
// Grey negative: 1 - L.
const Look kNegative = {kMono, 1, {1 - kGrey, 1 - kGrey, 1 - kGrey}};
// Magenta at tone L (0.753 of the way from its first stop to its second).
const Look kMagentaRamp = {
    kMagenta,
    0,
    {0.1f + 0.5f * 3 * kGrey, 0.05f * 3 * kGrey, 0.15f + 0.4f * 3 * kGrey},
};

class ProgramSharing : public ModuleTest {
protected:
    void SetUp() override {
        LoadModule(testing_support::ShippedModulePath());
        ASSERT_TRUE(surfaces.Create());
    }
    void TearDown() override {
        surfaces.input.Release();
        surfaces.target.Release();
        ModuleTest::TearDown();
    }

    void* Instantiate(const Look& look) {
        void* instance = host->Instantiate(kWidth, kHeight);
        EXPECT_NE(instance, nullptr);
        if (!instance)
            return nullptr;
        for (auto [name, value] : {std::pair<const char*, float>{"Palette", look.palette},
                                   {"Invert", look.invert},
                                   {"Contrast", 0.f},
                                   {"Glow", 0.f}})
            EXPECT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
        return instance;
    }

    // Draws one frame and checks every pixel against the look.
    void ExpectDraws(void* instance, const Look& look, Surfaces& on, const char* when) {
        ASSERT_TRUE(host->Process(instance, &on.input, on.target)) << when;
        std::vector<float> px = on.target.ReadFloat();
        float worst = 0.f;
        for (size_t i = 0; i < px.size(); ++i)
            worst = std::max(worst, std::fabs(px[i] - (i % 4 == 3 ? 1.f : look.colour[i % 4])));
        EXPECT_LT(worst, kTol) << when << ": palette " << look.palette << " got (" << px[0] << ", "
                               << px[1] << ", " << px[2] << ", " << px[3] << ")";
    }

    // Frames until one builds no program: the GL initialisation leaves some for the frames
    // that follow, one a frame.
    void PlayUntilBuilt(void* instance, const Look& look, Surfaces& on) {
        const int kMostFrames = 40;
        int frames = 0;
        for (int before = -1; before != LivePrograms() && frames < kMostFrames; ++frames) {
            before = LivePrograms();
            ExpectDraws(instance, look, on, "while the programs build");
        }
        EXPECT_LT(frames, kMostFrames) << "the frames go on building programs";
    }

    Surfaces surfaces;
};

TEST_F(ProgramSharing, SecondInstanceLinksNothingAndEachDrawsWithItsOwnParameters) {
    void* negative = Instantiate(kNegative);
    ASSERT_NE(negative, nullptr);
    ExpectDraws(negative, kNegative, surfaces, "first instance alone");
    PlayUntilBuilt(negative, kNegative, surfaces);
    const int programs = LivePrograms();
    EXPECT_GT(programs, 0);

    void* magenta = Instantiate(kMagentaRamp);
    ASSERT_NE(magenta, nullptr);
    EXPECT_EQ(LivePrograms(), programs) << "after the second instantiation";
    // Parameters are set once; every draw must send them again to the shared program.
    for (int round = 0; round < 2; ++round) {
        ExpectDraws(magenta, kMagentaRamp, surfaces, "second instance");
        ExpectDraws(negative, kNegative, surfaces, "first instance");
    }
    EXPECT_EQ(LivePrograms(), programs) << "after drawing with both";

    // The first instance compiled the programs; its release must leave them to the second.
    EXPECT_TRUE(host->Deinstantiate(negative));
    EXPECT_EQ(LivePrograms(), programs) << "after releasing the first instance";
    ExpectDraws(magenta, kMagentaRamp, surfaces, "after the other's release");
    EXPECT_TRUE(host->Deinstantiate(magenta));
    EXPECT_EQ(LivePrograms(), 0) << "the last user's release deletes them";
}

TEST_F(ProgramSharing, AnotherContextLinksItsOwnPrograms) {
    void* first = Instantiate(kNegative);
    ASSERT_NE(first, nullptr);
    ExpectDraws(first, kNegative, surfaces, "first context");
    PlayUntilBuilt(first, kNegative, surfaces);
    const std::vector<GLuint> names = testing_support::LiveProgramNames();
    ASSERT_FALSE(names.empty());
    // The other context takes twice these names; all must stay below the counted 512.
    ASSERT_LT(names.back(), 200u);
    const int programs = static_cast<int>(names.size());

    std::string error;
    std::unique_ptr<hostkit::GLContext> other = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(other) << error;
    {
        // The other context's own programs take the same names as the first context's, so
        // only the context tells a cached program from the host's.
        std::vector<GLuint> hostPrograms;
        for (GLuint name = 0; name < names.back();) {
            name = glCreateProgram();
            ASSERT_NE(name, 0u);
            hostPrograms.push_back(name);
        }
        const int hostCount = LivePrograms();
        Surfaces otherSurfaces;
        ASSERT_TRUE(otherSurfaces.Create());
        void* second = Instantiate(kMagentaRamp);
        ASSERT_NE(second, nullptr);
        ExpectDraws(second, kMagentaRamp, otherSurfaces, "second context");
        PlayUntilBuilt(second, kMagentaRamp, otherSurfaces);
        EXPECT_EQ(LivePrograms(), hostCount + programs) << "a full set of its own";

        ASSERT_TRUE(context->MakeCurrent());
        EXPECT_EQ(testing_support::LiveProgramNames(), names);
        ExpectDraws(first, kNegative, surfaces, "first context after the second drew");

        ASSERT_TRUE(other->MakeCurrent());
        EXPECT_TRUE(host->Deinstantiate(second));
        EXPECT_EQ(LivePrograms(), hostCount);
        for (GLuint program : hostPrograms)
            glDeleteProgram(program);
    }
    other.reset();

    ASSERT_TRUE(context->MakeCurrent());
    EXPECT_EQ(testing_support::LiveProgramNames(), names)
        << "the other context's release keeps these";
    ExpectDraws(first, kNegative, surfaces, "first context after the second left");
    EXPECT_TRUE(host->Deinstantiate(first));
}

} // namespace
