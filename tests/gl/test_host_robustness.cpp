// A careless or hostile host: null instances and records, bad indices, unsupported codes,
// values that are not numbers. Every answer is a clean failure or a defined value.
#include "support/HostLogLines.h"
#include "support/ModuleFixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using testing_support::ModuleTest;

namespace {

// Sends the shipped module calls that a well-behaved host would not make and checks each answer. A
// test starts from an initialised module and one live 32 x 18 instance, so a call can be wrong in
// one respect while the rest of it is valid. Most bad calls go through the raw `Call`, which takes
// a bare function code; values, times, sizes and frames go through the host kit's own methods.
class HostRobustness : public ModuleTest {
protected:
    void SetUp() override {
        LoadModule(testing_support::ShippedModulePath());
        ASSERT_TRUE(host->Initialise());
        instance = host->Instantiate(32, 18);
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when an assertion in SetUp failed, and `instance` is then still null.
        // The instance goes back before the base fixture's own teardown.
        if (instance) {
            EXPECT_TRUE(host->Deinstantiate(instance));
        }
        ModuleTest::TearDown();
    }
    void* instance = nullptr;
};

// Each code is tried with a live instance and with none, so the refusal cannot hang on the
// instance: 17 codes, 34 calls.
TEST_F(HostRobustness, UnsupportedCodesFail) {
    std::vector<uint32_t> codes = {1, 3, 11, 12, 14, 49, 52, 60, 1000, 0xFFFFFFFFu};
    for (uint32_t code = 24; code <= 30; ++code)
        codes.push_back(code);
    for (uint32_t code : codes) {
        EXPECT_EQ(host->Call(code, 0u, instance, "unsupported").UIntValue, FF_FAIL) << code;
        EXPECT_EQ(host->Call(code, 0u, nullptr, "unsupported").UIntValue, FF_FAIL) << code;
    }
}

TEST_F(HostRobustness, InstanceCallsWithoutAnInstanceFail) {
    // Codes 7 and 9 take a parameter index, and the 0 sent here is in range, so for them only the
    // missing instance can cause the failure.
    for (uint32_t code :
         {7u, 8u, 9u, 16u, 17u, 19u, 20u, 21u, 22u, 23u, 37u, 38u, 39u, 40u, 46u, 51u})
        EXPECT_EQ(host->Call(code, 0u, nullptr, "no instance").UIntValue, FF_FAIL) << code;
}

TEST_F(HostRobustness, NullRecordsFail) {
    // A live instance goes along, which leaves the null record as the only thing wrong. The cast
    // gives the argument a pointer type, so it is sent as a record and not as a number.
    for (uint32_t code : {8u, 17u, 20u, 23u, 37u, 38u, 39u})
        EXPECT_EQ(
            host->Call(code, static_cast<const void*>(nullptr), instance, "null record").UIntValue,
            FF_FAIL)
            << code;
    // These codes are called without an instance, so the failure has to come from the record
    // alone.
    for (uint32_t code : {18u, 36u, 41u, 42u, 50u})
        EXPECT_EQ(
            host->Call(code, static_cast<const void*>(nullptr), nullptr, "null record").UIntValue,
            FF_FAIL)
            << code;
    for (uint32_t code : {46u, 51u})
        EXPECT_EQ(
            host->Call(code, static_cast<const void*>(nullptr), instance, "null record").UIntValue,
            FF_FAIL)
            << code;
    // Text answers: a null pointer, which hosts check for, never the failure value.
    for (uint32_t code : {35u, 44u})
        EXPECT_EQ(host->Call(code, static_cast<const void*>(nullptr), nullptr, "null record")
                      .PointerValue,
                  nullptr)
            << code;
}

TEST_F(HostRobustness, ParameterIndicesOutOfRangeFail) {
    // One past the last index, the smallest that is out of range: a bounds check written with >
    // instead of >= would let it through.
    const uint32_t bad = static_cast<uint32_t>(params.size());
    for (uint32_t code : {6u, 15u, 31u, 32u, 45u})
        EXPECT_EQ(host->Call(code, bad, nullptr, "bad index").UIntValue, FF_FAIL) << code;
    EXPECT_EQ(host->Call(FF_GET_PARAMETER_NAME, bad, nullptr, "bad index").PointerValue, nullptr);
    for (uint32_t code : {7u, 9u})
        EXPECT_EQ(host->Call(code, bad, instance, "bad index").UIntValue, FF_FAIL) << code;
    EXPECT_FALSE(host->SetParameter(instance, bad, 0.5f));
    // Here the index travels inside a record, so the record itself is valid and its content has to
    // be checked.
    GetRangeStruct range{bad, {0, 0}};
    EXPECT_EQ(host->Call(FF_GET_RANGE, &range, nullptr, "range").UIntValue, FF_FAIL);
    // First a valid parameter with an element it does not have, then, below, element 0 of a
    // parameter that does not exist.
    GetParameterElementNameStruct element{ParamIndex("Palette"), 4};
    EXPECT_EQ(host->Call(FF_GET_PARAMETER_ELEMENT_NAME, &element, nullptr, "element").PointerValue,
              nullptr);
    EXPECT_EQ(host->Call(FF_GET_PARAMETER_ELEMENT_VALUE, &element, nullptr, "element").UIntValue,
              FF_FAIL);
    element = {bad, 0};
    EXPECT_EQ(host->Call(FF_GET_PARAMETER_ELEMENT_NAME, &element, nullptr, "element").PointerValue,
              nullptr);
}

TEST_F(HostRobustness, NonFiniteValuesAreRefusedAndBadOptionIndicesSelectTheFirst) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    uint32_t palette = ParamIndex("Palette");
    for (float bad : {4.f, 1e30f, -1.f}) {
        // Set to 2 first, so that the 0 read back can only come from the bad value. Without this
        // the second round would find the 0 left by the first and prove nothing.
        ASSERT_TRUE(host->SetParameter(instance, palette, 2.f));
        ASSERT_TRUE(host->SetParameter(instance, palette, bad));
        EXPECT_EQ(host->GetParameter(instance, palette), 0.f) << bad;
    }
    // A value that is not a number never reaches a parameter: it stays as it was.
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(testing_support::SolidImage(16, 9, 0.5f, 0.5f, 0.5f, 1.f)));
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(16, 9));
    // The kept values are exact in binary, so they compare without a tolerance. Palette keeps 2
    // and not 0, because 0 is what a bad option index selects: a NaN handled as one would show.
    const struct {
        const char* name;
        float kept;
    } cases[] = {{"Palette", 2.f}, {"Glow", 0.25f}, {"Inertia", 0.75f}, {"Studio_3D", 0.5f}};
    for (const auto& c : cases) {
        uint32_t index = ParamIndex(c.name);
        ASSERT_TRUE(host->SetParameter(instance, index, c.kept));
        for (float odd : {nan, -nan, inf, -inf}) {
            EXPECT_FALSE(host->SetParameter(instance, index, odd)) << c.name << " " << odd;
            // NaN equals nothing, itself included, so a NaN that had been stored fails this
            // comparison too.
            EXPECT_EQ(host->GetParameter(instance, index), c.kept) << c.name << " " << odd;
        }
        // After the refused values the parameter must still have a text to display and the
        // instance must still draw a frame.
        EXPECT_FALSE(host->ParameterDisplay(instance, index).empty());
        EXPECT_TRUE(host->Process(instance, &input, target));
    }
}

TEST_F(HostRobustness, ProcessWithoutInputTextureFailsAndLeavesTheFramebuffer) {
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(8, 8));
    target.Clear(0.25f, 0.5f, 0.75f, 1.f);
    EXPECT_FALSE(host->Process(instance, nullptr, target));
    std::vector<float> px = target.ReadFloat();
    // Four floats a pixel; red and blue are compared. The tolerance covers 8-bit rounding, where
    // 0.25 becomes 64/255, about 0.251.
    for (size_t i = 0; i < px.size(); i += 4) {
        ASSERT_NEAR(px[i], 0.25f, 1e-2);
        ASSERT_NEAR(px[i + 2], 0.75f, 1e-2);
    }
}

// A frame, instantiation or resize the module refuses says why, in one line of its own. The log
// holds back a line repeated within ten seconds, so this test sees its lines only in a process
// of its own, as ctest runs every test.
TEST_F(HostRobustness, EveryRefusedFrameInstantiationAndResizeSaysWhy) {
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(8, 8));
    const void* none = nullptr;
    // Its address serves as an instance pointer that is not null but that the module never handed
    // out.
    int made = 0;
    // `run` returns true when the call succeeded, which for the raw calls is an answer of 0. The
    // two "no such instance" cases also send a null record, so the instance must be checked before
    // the record.
    const struct {
        const char* call;
        const char* says;
        std::function<bool()> run;
    } cases[] = {
        {"frame without input", "no input texture",
         [&] { return host->Process(instance, nullptr, target); }},
        {"frame without a record", "no frame record",
         [&] { return host->Call(FF_PROCESS_OPENGL, none, instance, "frame").UIntValue == 0; }},
        {"frame of no instance", "no such instance",
         [&] { return host->Call(FF_PROCESS_OPENGL, none, &made, "frame").UIntValue == 0; }},
        {"resize without a viewport", "no viewport",
         [&] { return host->Call(FF_RESIZE, none, instance, "resize").UIntValue == 0; }},
        {"resize of no instance", "no such instance",
         [&] { return host->Call(FF_RESIZE, none, &made, "resize").UIntValue == 0; }},
        {"instantiation without a viewport", "no viewport",
         [&] {
             return host->Call(FF_INSTANTIATE_GL, none, nullptr, "instantiate").UIntValue == 0;
         }},
    };
    testing_support::HostLogLines log(*module);
    for (const auto& c : cases) {
        EXPECT_FALSE(c.run()) << c.call;
        // Take must return only the lines since the previous Take, or the second case would
        // already count two. Cases that share their expected words still need different full
        // lines, since a repeated one is held back.
        const std::vector<std::string> lines = log.Take();
        ASSERT_EQ(lines.size(), 1u) << c.call;
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << c.call << ": " << lines[0];
    }
}

TEST_F(HostRobustness, BadTimesAndViewportsAreTaken) {
    // Not a number, negative, and far beyond the range of a float (about 3.4e38): SetTime must
    // report success for each.
    double times[] = {std::nan(""), -5.0, 1e300};
    for (double t : times)
        EXPECT_TRUE(host->SetTime(instance, t));
    EXPECT_TRUE(host->Resize(instance, 0, 0));
    // An absurd render size is taken too (its frame draws with the analysis field at the GL's
    // largest texture, as far taller than wide outputs do); the next size works as ever.
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(testing_support::SolidImage(8, 8, 0.5f, 0.5f, 0.5f, 1.f)));
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(8, 8));
    // The height still fits a signed 32-bit integer, but at four bytes a pixel the picture would
    // take 8,000,000,000 bytes, more than 32 bits can count. No frame is drawn at this size;
    // Process runs after the return to 8 x 8.
    EXPECT_TRUE(host->Resize(instance, 1, 2000000000));
    EXPECT_TRUE(host->Resize(instance, 8, 8));
    EXPECT_TRUE(host->Process(instance, &input, target));
    EXPECT_EQ(host->Call(FF_SET_SAMPLERATE, 48000u, instance, "sample rate").UIntValue, FF_SUCCESS);
    // The record is there but both its pointers are null, which must be accepted, unlike the null
    // records refused above.
    SetHostinfoStruct info{nullptr, nullptr};
    EXPECT_EQ(host->Call(FF_SET_HOSTINFO, &info, instance, "host info").UIntValue, FF_SUCCESS);
}

} // namespace
