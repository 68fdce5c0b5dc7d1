// The shipped module as a host first sees it: identity, parameters, capabilities.
#include "support/ModuleFixture.h"

#include <cstring>
#include <vector>

using testing_support::ModuleTest;

namespace {

// Checks a loaded module through the host's calls, comparing each reply with values written out
// here. The fixture loads the module before each test body and creates no instance, so the info
// record and the capabilities are read without one. Tests that need per-instance state make their
// own instances and give them back at the end. The expected table is matched to the host's
// parameter list by position, and the later tests find a parameter's index by name before setting
// or reading it.
struct ExpectedParam {
    const char* name;
    const char* displayName;
    uint32_t type;
    float defaultValue;
    // Compared only for FF_TYPE_STANDARD rows; in option rows they give the first and last element
    // value but are not checked.
    float min, max;
    // An option's position is also its element value, so "Fire" in Palette is 2. Rows of other
    // types leave this empty, and the host must then report no options.
    std::vector<const char*> options;
};

// Row order is part of the expectation: row i is compared with the parameter at index i, so adding
// or moving a parameter in the module needs the same change here.
const std::vector<ExpectedParam> kParams = {
    {"Palette", "Palette", FF_TYPE_OPTION, 0.f, 0, 3, {"Ice Blue", "Magenta", "Fire", "Mono"}},
    {"Invert", "Invert", FF_TYPE_STANDARD, 1.0f, 0, 1, {}},
    {"Glow", "Glow", FF_TYPE_STANDARD, 0.6f, 0, 1, {}},
    {"Contrast", "Contrast", FF_TYPE_STANDARD, 0.5f, 0, 1, {}},
    {"Volume_3D", "Volume 3D", FF_TYPE_STANDARD, 0.0f, 0, 1, {}},
    {"Mix", "Mix", FF_TYPE_STANDARD, 1.0f, 0, 1, {}},
    {"Motion_Mode", "Motion Mode", FF_TYPE_OPTION, 0.f, 0, 1, {"No Motion", "Motion"}},
    {"Motion", "Motion", FF_TYPE_STANDARD, 1.0f, 0, 1, {}},
    {"Motion_Sens", "Motion Sens", FF_TYPE_STANDARD, 0.6f, 0, 1, {}},
    {"Motion_Decay", "Motion Decay", FF_TYPE_STANDARD, 0.92f, 0, 0.99f, {}},
    {"Studio_3D", "Studio 3D", FF_TYPE_STANDARD, 0.0f, 0, 1, {}},
    {"Debris", "Debris", FF_TYPE_STANDARD, 0.35f, 0, 1, {}},
    {"Collide", "Collide", FF_TYPE_STANDARD, 1.0f, 0, 1, {}},
    {"Ground", "Ground", FF_TYPE_STANDARD, 1.0f, 0, 1, {}},
    {"Material",
     "Material",
     FF_TYPE_OPTION,
     0.f,
     0,
     11,
     {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light",
      "Sparks", "Sand Dust", "Digital"}},
    {"Edge_Smooth", "Edge Smooth", FF_TYPE_STANDARD, 0.8f, 0, 1, {}},
    {"Inertia", "Inertia", FF_TYPE_STANDARD, 1.0f, 0, 2, {}},
    {"Scope", "Scope", FF_TYPE_OPTION, 0.f, 0, 1, {"Full Frame", "Person"}},
    {"Mask_Source", "Mask Source", FF_TYPE_OPTION, 0.f, 0, 1, {"Alpha (ZythAlpha)", "Luma Key"}},
    {"Luma_Key", "Luma Key", FF_TYPE_STANDARD, 0.12f, 0, 1, {}},
    {"Render_Scale", "Render Scale", FF_TYPE_OPTION, 0.f, 0, 3, {"Auto", "Full", "75%", "50%"}},
};

class PluginIdentity : public ModuleTest {
protected:
    void SetUp() override { LoadModule(testing_support::ShippedModulePath()); }
};

TEST_F(PluginIdentity, InfoRecordBytes) {
    const PluginInfoStruct* info = host->Info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    // The identifier is four characters with no terminator, hence a byte comparison of exactly
    // four.
    EXPECT_EQ(std::memcmp(info->PluginUniqueID, "7K52", 4), 0);
    // Thirteen characters are given and the language zero-fills the other three, so comparing all
    // 16 bytes checks the padding as well.
    const char expectedName[16] = {'Z', 'y', 't', 'h', ' ', 'N', 'e', 'g', 'a', 'l', 'u', 'm', 'e'};
    EXPECT_EQ(std::memcmp(info->PluginName, expectedName, 16), 0);
    EXPECT_EQ(info->PluginType, FF_EFFECT);

    const PluginExtendedInfoStruct* extended = host->ExtendedInfo();
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->PluginMajorVersion, 1u);
    EXPECT_EQ(extended->PluginMinorVersion, 0u);
    EXPECT_STREQ(extended->Description, "");
    EXPECT_STREQ(extended->About, "");
    EXPECT_EQ(extended->FreeFrameExtendedDataSize, 0u);
    EXPECT_EQ(extended->FreeFrameExtendedDataBlock, nullptr);
}

// LoadModule queried the parameters before any initialise: the prototype was built on demand.
TEST_F(PluginIdentity, ParameterTableAsTheHostSeesIt) {
    void* instance = host->Instantiate(64, 36);
    ASSERT_NE(instance, nullptr);
    std::vector<hostkit::ParamInfo> seen = host->Parameters(instance);
    // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(seen.size(), kParams.size());
    for (size_t i = 0; i < kParams.size(); ++i) {
        const ExpectedParam& want = kParams[i];
        const hostkit::ParamInfo& got = seen[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.displayName, want.displayName);
        EXPECT_EQ(got.type, want.type);
        EXPECT_FLOAT_EQ(got.defaultValue, want.defaultValue);
        // The declared default and the value a fresh instance really holds come from separate
        // calls, and both must match the table.
        EXPECT_FLOAT_EQ(host->GetParameter(instance, static_cast<uint32_t>(i)), want.defaultValue);
        if (want.type == FF_TYPE_STANDARD) {
            EXPECT_FLOAT_EQ(got.min, want.min);
            EXPECT_FLOAT_EQ(got.max, want.max);
        }
        // Guards the indexing below.
        ASSERT_EQ(got.options.size(), want.options.size());
        for (size_t e = 0; e < want.options.size(); ++e) {
            EXPECT_EQ(got.options[e], want.options[e]);
            // Element values count up from 0 in list order, so setting Material to 9 selects
            // "Sparks".
            EXPECT_FLOAT_EQ(got.elementValues[e], static_cast<float>(e));
        }
    }
    EXPECT_TRUE(host->Deinstantiate(instance));
}

TEST_F(PluginIdentity, CapabilitiesAndInputStatus) {
    struct Case {
        uint32_t capability;
        uint32_t answer;
    };
    // Asked with a null instance, so the answers cannot depend on one. Minimum and maximum are
    // both 1: the effect takes exactly one input.
    for (Case c : {Case{FF_CAP_SET_TIME, 1}, Case{FF_CAP_MINIMUM_INPUT_FRAMES, 1},
                   Case{FF_CAP_MAXIMUM_INPUT_FRAMES, 1},
                   Case{FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, 0}, Case{0, 0}, Case{99, 0}})
        EXPECT_EQ(host->Call(FF_GET_PLUGIN_CAPS, c.capability, nullptr, "caps").UIntValue, c.answer)
            << "capability " << c.capability;

    void* instance = host->Instantiate(32, 18);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(host->Call(FF_GET_IN_PARAMETER_STATUS, 0u, instance, "input status").UIntValue,
              FF_INPUT_INUSE);
    // Index 1 lies past the single input, so the call must fail rather than report a status.
    EXPECT_EQ(host->Call(FF_GET_IN_PARAMETER_STATUS, 1u, instance, "input status").UIntValue,
              FF_FAIL);
    EXPECT_TRUE(host->Deinstantiate(instance));
}

// The first instance is changed before the second is created and stays alive beside it, so values
// kept in common would show up in the second.
TEST_F(PluginIdentity, NewInstanceStartsAtDefaultsWhateverEarlierOnesHold) {
    void* first = host->Instantiate(32, 18);
    ASSERT_NE(first, nullptr);
    uint32_t glow = ParamIndex("Glow");
    uint32_t material = ParamIndex("Material");
    ASSERT_TRUE(host->SetParameter(first, glow, 0.1f));
    ASSERT_TRUE(host->SetParameter(first, material, 9.f));
    EXPECT_FLOAT_EQ(host->GetParameter(first, material), 9.f); // "Sparks"

    void* second = host->Instantiate(32, 18);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(host->GetParameter(second, glow), 0.6f);
    EXPECT_FLOAT_EQ(host->GetParameter(second, material), 0.f);
    // Read after the second instance exists: creating it must not reset the first.
    EXPECT_FLOAT_EQ(host->GetParameter(first, glow), 0.1f);
    EXPECT_TRUE(host->Deinstantiate(first));
    EXPECT_TRUE(host->Deinstantiate(second));
}

TEST_F(PluginIdentity, DisplayTextIsPercentFCutTo16) {
    void* instance = host->Instantiate(32, 18);
    ASSERT_NE(instance, nullptr);
    uint32_t glow = ParamIndex("Glow");
    struct Case {
        float value;
        const char* text;
    };
    // The float nearest 123456789 is 123456792, whose text is exactly 16 characters and stays
    // whole. 3.0e38 has 39 digits before the point, so only its first 16 remain. The values
    // outside Glow's 0 to 1 range show that the text is not clamped.
    for (Case c : {Case{0.6f, "0.600000"}, Case{123456789.f, "123456792.000000"},
                   Case{3.0e38f, "3000000005497755"}, Case{-0.25f, "-0.250000"}}) {
        ASSERT_TRUE(host->SetParameter(instance, glow, c.value));
        EXPECT_EQ(host->ParameterDisplay(instance, glow), c.text);
    }
    EXPECT_TRUE(host->Deinstantiate(instance));
}

} // namespace
