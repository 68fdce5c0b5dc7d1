// The main program's variants against the general program: three instances of the shipped effect
// on one context take the same frames of a moving figure, one drawing with the variant its
// switches call for, one with the general program and one with a wrong variant (every switch
// turned over, through the test module's seam). The variant must give the general program's
// float pixels exactly, on every frame; the wrong one must not, which shows the comparison sees
// each switch.
#include "SyntheticDancer.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnvironment.h"

#include <string>
#include <utility>
#include <vector>

using testing_support::ModuleTest;

namespace {

using Settings = std::vector<std::pair<const char*, float>>;

const float kChosen = 0, kGeneral = 1, kWrong = 2;
// Past the physics and trail warm-up, with the figure moving and the variants built.
const int kFrames = 8;

class MainVariants : public ModuleTest {
protected:
    void TearDown() override {
        for (void* instance : instances)
            EXPECT_TRUE(host->Deinstantiate(instance));
        target.Release();
        ModuleTest::TearDown();
    }

    // Renders the figure at width x height through an instance per choice; returns how many
    // frames the wrong choice drew differently, after checking the chosen variant never did.
    int Compare(int width, int height, const Settings& look) {
        LoadModule(testing_support::TestModulePath("VariantModule"));
        EXPECT_TRUE(target.Create(width, height, GL_RGBA32F));
        for (const float choice : {kChosen, kGeneral, kWrong}) {
            void* instance = host->Instantiate(width, height);
            EXPECT_NE(instance, nullptr);
            if (!instance)
                return 0;
            instances.push_back(instance);
            EXPECT_TRUE(host->SetParameter(instance, ParamIndex("Variant_Choice"), choice));
            for (const auto& [name, value] : look)
                EXPECT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
        }
        hostkit::HostTexture input;
        EXPECT_TRUE(input.Create(hostkit::DancerFrame(width, height, 0.0)));
        int wrongFrames = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            const double seconds = 0.2 * frame;
            input.Upload(hostkit::DancerFrame(width, height, seconds));
            std::vector<std::vector<float>> pictures;
            for (void* instance : instances) {
                EXPECT_TRUE(host->SetTime(instance, seconds));
                EXPECT_TRUE(host->Process(instance, &input, target));
                pictures.push_back(target.ReadFloat());
            }
            EXPECT_TRUE(pictures[0] == pictures[1]) << "frame " << frame;
            wrongFrames += pictures[2] != pictures[1] ? 1 : 0;
        }
        return wrongFrames;
    }

    // The frame clock follows the host's time, so all three instances see the same time.
    testing_support::ScopedVariable hostClock{"FX_DEMO_CLOCK", "1"};
    std::vector<void*> instances;
    hostkit::HostFramebuffer target;
};

// Scope 1 is "Person", Motion_Mode 1 "Motion". Each look makes live what the variant fixes.
TEST_F(MainVariants, DrawWhatTheGeneralProgramDrawsAndAWrongChoiceShows) {
    struct Case {
        const char* name;
        Settings look;
    };
    const Case cases[] = {
        {"inertia taps, stages idle", {{"Scope", 1}}},
        {"Studio 3D and relief, inertia idle",
         {{"Scope", 1}, {"Inertia", 0}, {"Studio_3D", 0.7f}, {"Volume_3D", 0.5f}}},
        {"motion reveal", {{"Scope", 1}, {"Motion_Mode", 1}, {"Motion", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(Compare(96, 54, c.look), 0);
        TearDown();
        instances.clear();
    }
}

// Above 4,000,000 output pixels the wrapper reads the precomputed inertia field.
TEST_F(MainVariants, InertiaFieldVariantDrawsWhatTheGeneralProgramDraws) {
    EXPECT_GT(Compare(4001, 1000, {{"Scope", 1}}), 0);
}

} // namespace
