// The module on a driver that fails one creation on demand and counts what it creates: every
// frame that fails says why in one log line; inputs whose size alternates every frame cost no
// allocation once each size has been seen; a second instance compiles nothing; frames drawn
// while the main variant builds are the variant's pictures.
#include "DriverFaults.h"

#include "SyntheticDancer.h"
#include "support/HostLogLines.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using testing_support::ModuleTest;

namespace {

class DriverFaults : public ModuleTest {
protected:
    void SetUp() override { LoadModule(testing_support::ShippedModulePath()); }
    void TearDown() override {
        faults::Reset();
        ModuleTest::TearDown();
    }

    // The stabilisation with its reveal trail and a reduced render scale: a first frame
    // creates every kind of target.
    void* Instantiate(int width, int height, float renderScaleOption) {
        void* instance = host->Instantiate(width, height);
        EXPECT_NE(instance, nullptr);
        if (!instance)
            return nullptr;
        for (auto [name, value] : {std::pair<const char*, float>{"Scope", 1.f},
                                   {"Motion_Mode", 1.f},
                                   {"Render_Scale", renderScaleOption}})
            EXPECT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
        return instance;
    }

    // Into a picture of the viewport's size, made beforehand: only the module's creations
    // count and fail.
    bool Process(void* instance, const hostkit::HostTexture& input,
                 const hostkit::HostFramebuffer& target) {
        return host->Process(instance, &input, target);
    }

    // The frame clock follows the host's time, so instances given the same times match.
    testing_support::ScopedVariable hostClock{"FX_DEMO_CLOCK", "1"};
};

const float kHalfScale = 3, kFullScale = 1;

struct FaultCase {
    const char* name;
    faults::Fault fault;
    int (*count)(const faults::Created&);
};

// Each failed creation of a first frame, one after the other: a frame that fails writes one
// line saying so, and the next frame, which tries again, draws.
TEST_F(DriverFaults, EveryFailedFrameSaysWhyInOneLine) {
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(testing_support::SolidImage(64, 36, 0.8f, 0.4f, 0.2f, 1.f)));
    // It keeps the programs while the cases come and go; its sizes are none of theirs, so no
    // case finds a pooled target of the keeper's.
    void* keeper = Instantiate(96, 16, kHalfScale);
    ASSERT_NE(keeper, nullptr);
    hostkit::HostFramebuffer picture;
    ASSERT_TRUE(picture.Create(96, 16, GL_RGBA8));
    faults::Reset();
    ASSERT_TRUE(Process(keeper, input, picture));
    const faults::Created firstFrame = faults::Counts();

    const FaultCase cases[] = {
        {"allocation", faults::Fault::Allocation,
         [](const faults::Created& c) { return c.textureAllocations; }},
        {"completeness", faults::Fault::Completeness,
         [](const faults::Created& c) { return c.completenessChecks; }},
    };
    testing_support::HostLogLines log(*module);
    // Every case at a viewport height of its own: its line names another field size, so the
    // log's hold on repeated lines does not apply.
    int height = 20;
    for (const FaultCase& c : cases) {
        const int creations = c.count(firstFrame);
        ASSERT_GT(creations, 0) << c.name;
        int failedFrames = 0;
        for (int n = 1; n <= creations; ++n, ++height) {
            void* instance = Instantiate(64, height, kHalfScale);
            ASSERT_NE(instance, nullptr);
            hostkit::HostFramebuffer target;
            ASSERT_TRUE(target.Create(64, height, GL_RGBA8));
            log.Take();
            faults::Reset(c.fault, n);
            const bool drawn = Process(instance, input, target);
            EXPECT_TRUE(faults::Struck()) << c.name << " " << n;
            faults::Reset();
            const std::vector<std::string> lines = log.Take();
            if (!drawn) {
                ++failedFrames;
                EXPECT_EQ(lines.size(), 1u)
                    << c.name << " " << n << " failed the frame with " << lines.size() << " lines";
                for (const std::string& line : lines)
                    EXPECT_NE(line.find("Frame failed"), std::string::npos) << line;
            }
            EXPECT_TRUE(Process(instance, input, target)) << c.name << " " << n << " again";
            EXPECT_TRUE(host->Deinstantiate(instance));
        }
        // The analysis targets fail the frame; the others fall back and draw.
        EXPECT_GT(failedFrames, 0) << c.name;
        EXPECT_LT(failedFrames, creations) << c.name;
    }
    EXPECT_TRUE(host->Deinstantiate(keeper));
}

// A host handing one instance five input sizes in turn against one viewport, at full and at
// half render scale: once every size has been seen, no frame creates a texture or a
// framebuffer.
TEST_F(DriverFaults, AlternatingInputSizesAllocateNothingOnceEachSizeWasSeen) {
    const std::pair<int, int> sizes[] = {{320, 180}, {96, 54}, {200, 112}, {64, 36}, {144, 81}};
    std::vector<hostkit::HostTexture> inputs(std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); ++i)
        ASSERT_TRUE(inputs[i].Create(
            testing_support::SolidImage(sizes[i].first, sizes[i].second, 0.8f, 0.4f, 0.2f, 0.9f)));
    hostkit::HostFramebuffer picture;
    ASSERT_TRUE(picture.Create(320, 180, GL_RGBA8));
    for (const float scale : {kFullScale, kHalfScale}) {
        void* instance = Instantiate(320, 180, scale);
        ASSERT_NE(instance, nullptr);
        for (int round = 0; round < 2; ++round)
            for (const hostkit::HostTexture& input : inputs)
                ASSERT_TRUE(Process(instance, input, picture));
        faults::Reset();
        const int frames = 2 * static_cast<int>(inputs.size());
        for (int round = 0; round < 2; ++round)
            for (const hostkit::HostTexture& input : inputs)
                ASSERT_TRUE(Process(instance, input, picture));
        const faults::Created& created = faults::Counts();
        EXPECT_EQ(created.textures, 0) << "scale option " << scale << ", " << frames << " frames";
        EXPECT_EQ(created.framebuffers, 0) << "scale option " << scale;
        EXPECT_EQ(created.textureBytes, 0) << "scale option " << scale;
        EXPECT_TRUE(host->Deinstantiate(instance));
    }
}

// The first instance on a context builds at instantiation only what its first frame cannot do
// without, and the rest over the frames that follow, one a frame besides what a frame needs (here
// on the first: the render-scale copy, the reveal trail and the variant of the look set after
// instantiation); a second instance builds none.
TEST_F(DriverFaults, ASecondInstanceCompilesAndLinksNothing) {
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(testing_support::SolidImage(64, 36, 0.8f, 0.4f, 0.2f, 1.f)));
    hostkit::HostFramebuffer picture;
    ASSERT_TRUE(picture.Create(64, 36, GL_RGBA8));
    faults::Reset();
    void* first = Instantiate(64, 36, kHalfScale);
    ASSERT_NE(first, nullptr);
    const int linkedAtInstantiation = faults::Counts().programLinks;
    EXPECT_GT(linkedAtInstantiation, 0);
    const int kMostFrames = 40;
    int frames = 0, mostInAFrame = 0;
    for (int before = -1; before != faults::Counts().programLinks && frames < kMostFrames;
         ++frames) {
        before = faults::Counts().programLinks;
        ASSERT_TRUE(Process(first, input, picture));
        mostInAFrame = std::max(mostInAFrame, faults::Counts().programLinks - before);
    }
    ASSERT_LT(frames, kMostFrames) << "the frames go on building programs";
    EXPECT_LT(linkedAtInstantiation, faults::Counts().programLinks);
    EXPECT_LE(mostInAFrame, 4);
    // As many as the module built when this test was written, or fewer: 28 programs at
    // instantiation, and in all the debris live list and, on the first frame, the variant of the
    // look set after it.
    EXPECT_LE(linkedAtInstantiation, 28);
    EXPECT_LE(faults::Counts().shaderCompiles, 60);
    EXPECT_LE(faults::Counts().programLinks, 30);

    faults::Reset();
    void* second = Instantiate(64, 36, kHalfScale);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Process(second, input, picture));
    EXPECT_EQ(faults::Counts().shaderCompiles, 0);
    EXPECT_EQ(faults::Counts().programLinks, 0);
    EXPECT_TRUE(host->Deinstantiate(second));
    EXPECT_TRUE(host->Deinstantiate(first));
}

// A main variant still building when the first frames come: the general program draws them, and
// they are the pictures the variant draws once built. The driver holds the variant "building"
// for one instance's first frames; a second instance, which adopts the variant built by then,
// takes the same frames. Studio 3D, the relief and the motion reveal make the variant leave out
// every switch the general program tests.
TEST_F(DriverFaults, FirstFramesWhileTheVariantBuildsAreTheVariantsPictures) {
    const int w = 96, h = 54, kFrames = 4;
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(w, h, GL_RGBA32F));
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(hostkit::DancerFrame(w, h, 0.0)));
    const auto play = [&](void* instance) {
        std::vector<std::vector<float>> pictures;
        for (int frame = 0; frame < kFrames; ++frame) {
            const double seconds = 0.2 * frame;
            input.Upload(hostkit::DancerFrame(w, h, seconds));
            EXPECT_TRUE(host->SetTime(instance, seconds));
            EXPECT_TRUE(Process(instance, input, target));
            pictures.push_back(target.ReadFloat());
        }
        return pictures;
    };
    const auto instantiate = [&] {
        void* instance = Instantiate(w, h, kFullScale);
        for (auto [name, value] : {std::pair<const char*, float>{"Studio_3D", 0.7f},
                                   {"Volume_3D", 0.5f},
                                   {"Motion", 1.f}})
            EXPECT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
        return instance;
    };

    faults::Reset();
    faults::HoldBuilds("MainPass variant");
    void* building = instantiate();
    ASSERT_NE(building, nullptr);
    const std::vector<std::vector<float>> whileBuilding = play(building);
    EXPECT_EQ(faults::Counts().heldProgramUses, 0) << "a variant drew while still building";

    faults::HoldBuilds(nullptr);
    void* built = instantiate();
    ASSERT_NE(built, nullptr);
    const std::vector<std::vector<float>> withVariant = play(built);
    EXPECT_GT(faults::Counts().heldProgramUses, 0) << "the built variant never drew";
    for (int frame = 0; frame < kFrames; ++frame)
        EXPECT_TRUE(whileBuilding[frame] == withVariant[frame]) << "frame " << frame;
    EXPECT_TRUE(host->Deinstantiate(built));
    EXPECT_TRUE(host->Deinstantiate(building));
}

} // namespace
