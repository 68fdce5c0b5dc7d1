// Every function code from 0 to 60 as a host sends it, with the answer and the bytes written that
// hosts built against the public SDK rely on: valid inputs, parameters out of range, null records,
// small and empty string buffers, no instance, before and after initialise. One row a call.
#include "support/ModuleFixture.h"

#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using testing_support::ModuleTest;

namespace {

// Before: the library is deinitialised just before the call, so no prototype exists.
enum class Phase { Before, After };
// Fresh: an instance made for this row alone (the row deinstantiates it).
enum class Who { None, Live, Fresh };
// Chooses what Input passes as the call's argument: a plain number, a null pointer, or the address
// of the matching record in Records. Rendered uses the same value to decide what to read back.
enum class In {
    Number,
    Null,
    Viewport,
    String,
    Element,
    Range,
    Thumbnail,
    ThumbnailPixels,
    Pair,
    Events,
    SetParam,
    SetElement,
    Beat,
    HostInfo,
    Time,
    Frame,
};
// Fail and Success are the exact values with the upper half zero; Null is all eight bytes zero.
enum class Kind { Fail, Success, UInt, Null, Text, Float, Pointer };

// The expected answer. The kind decides which other field ExpectAnswer compares: value for UInt,
// number for Float, text for Text. The remaining kinds use none of them, which is why the defaults
// are enough for the constants below.
struct Want {
    Kind kind;
    uint32_t value = 0;
    float number = 0.f;
    const char* text = "";
};
const Want kFail{Kind::Fail};
const Want kSuccess{Kind::Success};
const Want kNull{Kind::Null};
const Want kPointer{Kind::Pointer};
Want UInt(uint32_t value) {
    return {Kind::UInt, value};
}
Want Text(const char* text) {
    return {Kind::Text, 0, 0.f, text};
}
// The fields are filled by position, so the 0 only fills the place of value.
Want Float(float number) {
    return {Kind::Float, 0, number};
}

// One call with the state it is made in, its argument, its answer and what it leaves in the
// record. The table fills the fields by position, so reordering them would change the meaning of
// the rows.
struct Row {
    uint32_t code;
    Phase phase;
    Who who;
    In in;
    uint32_t a;       // a number, or the parameter a record names
    uint32_t b;       // the element, maxToWrite or index a record carries
    Want want;        //
    const char* kept; // the record as read back after the call (see Rendered)
};

// The code 4 rows expect 21 parameters, numbered 0 to 20. If that count changes, this constant and
// those two rows have to change together.
const uint32_t kBad = 21; // one past the last parameter
// Short names keep a table row on one line. Fresh is written out, as a single row uses it.
const Phase B = Phase::Before;
const Phase A = Phase::After;
const Who N = Who::None;
const Who L = Who::Live;

// clang-format off
const Row kRows[] = {
    {0, B, N, In::Number, 0, 0, kPointer, ""},
    {0, A, L, In::Number, 0, 0, kPointer, ""},
    {1, A, L, In::Number, 0, 0, kFail, ""},
    {2, A, N, In::Number, 0, 0, kSuccess, ""},
    {2, B, N, In::Number, 0, 0, kSuccess, ""},
    {3, A, L, In::Number, 0, 0, kFail, ""},
    {4, B, N, In::Number, 0, 0, UInt(21), ""},
    {4, A, N, In::Number, 0, 0, UInt(21), ""},
    {5, B, N, In::Number, 4, 0, Text("Volume_3D"), ""},
    {5, A, N, In::Number, 20, 0, Text("Render_Scale"), ""},
    {5, A, N, In::Number, kBad, 0, kNull, ""},
    {5, B, N, In::Number, 0xFFFFFFFFu, 0, kNull, ""},
    {6, B, N, In::Number, 2, 0, Float(0.6f), ""},
    {6, A, N, In::Number, kBad, 0, kFail, ""},
    {7, A, L, In::Number, 2, 0, Text("0.600000"), ""},
    {7, A, L, In::Number, kBad, 0, kFail, ""},
    {7, A, N, In::Number, 2, 0, kFail, ""},
    {8, A, L, In::SetParam, 2, 0, kSuccess, ""},
    {8, A, L, In::SetParam, kBad, 0, kFail, ""},
    {8, A, L, In::Null, 0, 0, kFail, ""},
    {8, A, N, In::SetParam, 2, 0, kFail, ""},
    {9, A, L, In::Number, 2, 0, Float(0.6f), ""},
    {9, A, L, In::Number, kBad, 0, kFail, ""},
    {9, A, N, In::Number, 2, 0, kFail, ""},
    {10, B, N, In::Number, 5, 0, UInt(1), ""},
    {10, A, N, In::Number, 10, 0, UInt(1), ""},
    {10, A, N, In::Number, 11, 0, UInt(1), ""},
    {10, A, N, In::Number, 16, 0, UInt(0), ""},
    {10, A, N, In::Number, 0, 0, UInt(0), ""},
    {11, A, L, In::Number, 0, 0, kFail, ""},
    {12, A, L, In::Number, 0, 0, kFail, ""},
    {13, B, N, In::Number, 0, 0, kPointer, ""},
    {14, A, L, In::Number, 0, 0, kFail, ""},
    {15, B, N, In::Number, 0, 0, UInt(FF_TYPE_OPTION), ""},
    {15, A, N, In::Number, 1, 0, UInt(FF_TYPE_STANDARD), ""},
    {15, A, N, In::Number, kBad, 0, kFail, ""},
    {16, A, L, In::Number, 0, 0, UInt(1), ""},
    {16, A, L, In::Number, 1, 0, kFail, ""},
    {16, A, N, In::Number, 0, 0, kFail, ""},
    {17, A, L, In::Frame, 0, 0, kSuccess, ""},
    {17, A, L, In::Null, 0, 0, kFail, ""},
    {17, A, N, In::Frame, 0, 0, kFail, ""},
    {18, B, N, In::Viewport, 0, 0, kPointer, ""},
    {18, A, N, In::Viewport, 0, 0, kPointer, ""},
    {18, A, N, In::Null, 0, 0, kFail, ""},
    {19, A, Who::Fresh, In::Number, 0, 0, kSuccess, ""},
    {19, A, N, In::Number, 0, 0, kFail, ""},
    {20, A, L, In::Time, 0, 0, kSuccess, ""},
    {20, A, L, In::Null, 0, 0, kFail, ""},
    {20, A, N, In::Time, 0, 0, kFail, ""},
    {21, A, L, In::Number, 0, 0, kSuccess, ""},
    {21, A, N, In::Number, 0, 0, kFail, ""},
    {22, B, L, In::Number, 0, 0, kSuccess, ""},
    {22, A, N, In::Number, 0, 0, kFail, ""},
    {23, A, L, In::Viewport, 0, 0, kSuccess, ""},
    {23, A, L, In::Null, 0, 0, kFail, ""},
    {23, A, N, In::Viewport, 0, 0, kFail, ""},
    {24, A, L, In::Number, 0, 0, kFail, ""},
    {25, A, N, In::Number, 0, 0, kFail, ""},
    {26, A, L, In::Number, 0, 0, kFail, ""},
    {27, A, N, In::Number, 0, 0, kFail, ""},
    {28, A, L, In::Number, 0, 0, kFail, ""},
    {29, A, N, In::Number, 0, 0, kFail, ""},
    {30, A, L, In::Number, 0, 0, kFail, ""},
    {31, B, N, In::Number, 14, 0, UInt(12), ""},
    {31, A, N, In::Number, 1, 0, UInt(0), ""},
    {31, A, N, In::Number, kBad, 0, kFail, ""},
    {32, B, N, In::Number, 0, 0, UInt(0), ""},
    {32, A, N, In::Number, 20, 0, UInt(0), ""},
    {32, A, N, In::Number, kBad, 0, kFail, ""},
    {33, B, N, In::Number, 0, 0, kNull, ""},
    {33, A, L, In::Number, 0, 0, kNull, ""},
    {34, B, N, In::Number, 0, 0, kSuccess, ""},
    {34, A, L, In::Viewport, 0, 0, kSuccess, ""},
    {35, B, N, In::Element, 0, 2, Text("Fire"), ""},
    {35, A, N, In::Element, 14, 9, Text("Sparks"), ""},
    {35, A, N, In::Element, 0, 4, kNull, ""},
    {35, A, N, In::Element, kBad, 0, kNull, ""},
    {35, A, N, In::Null, 0, 0, kNull, ""},
    {36, B, N, In::Element, 14, 9, Float(9.f), ""},
    {36, A, N, In::Element, 0, 4, kFail, ""},
    {36, A, N, In::Null, 0, 0, kFail, ""},
    {37, A, L, In::SetElement, 0, 1, kSuccess, ""},
    {37, A, L, In::SetElement, 0, 4, kFail, ""},
    {37, A, L, In::Null, 0, 0, kFail, ""},
    {37, A, N, In::SetElement, 0, 1, kFail, ""},
    {38, A, L, In::Beat, 0, 0, kSuccess, ""},
    {38, A, L, In::Null, 0, 0, kFail, ""},
    {38, A, N, In::Beat, 0, 0, kFail, ""},
    {39, A, L, In::HostInfo, 0, 0, kSuccess, ""},
    {39, A, L, In::Null, 0, 0, kFail, ""},
    {39, A, N, In::HostInfo, 0, 0, kFail, ""},
    {40, A, L, In::Number, 48000, 0, kSuccess, ""},
    {40, A, N, In::Number, 48000, 0, kFail, ""},
    {41, B, N, In::Range, 16, 0, kSuccess, "0..2"},
    {41, A, N, In::Range, 9, 0, kSuccess, "0..0.99"},
    {41, A, N, In::Range, kBad, 0, kFail, "-1..-1"},
    {41, A, N, In::Null, 0, 0, kFail, ""},
    {42, B, N, In::Thumbnail, 0, 0, kSuccess, "160x90"},
    {42, A, N, In::ThumbnailPixels, 0, 0, kSuccess, "160x90"},
    {42, A, N, In::Null, 0, 0, kFail, ""},
    {43, B, N, In::Number, 0, 0, UInt(0), ""},
    {43, A, N, In::Number, kBad, 0, UInt(0), ""},
    {44, B, N, In::Pair, 0, 0, kNull, ""},
    {44, A, N, In::Null, 0, 0, kNull, ""},
    {45, B, N, In::Number, 0, 0, UInt(1), ""},
    {45, A, L, In::Number, 20, 0, UInt(1), ""},
    {45, A, N, In::Number, kBad, 0, kFail, ""},
    {46, A, L, In::Events, 0, 0, kSuccess, "0 events"},
    {46, A, L, In::Null, 0, 0, kFail, ""},
    {46, A, N, In::Events, 0, 0, kFail, "77 events"},
    {47, B, N, In::Number, 0, 0, UInt(0), ""},
    {47, A, N, In::Number, kBad, 0, UInt(0), ""},
    {48, B, N, In::Pair, 14, 0, UInt(0xFFFFFFFFu), ""},
    {48, A, N, In::Null, 0, 0, UInt(0xFFFFFFFFu), ""},
    {49, A, L, In::Number, 16, 0, kFail, ""},
    {49, A, N, In::Number, 5, 0, kFail, ""},
    {50, B, N, In::String, 4, 32, kSuccess, ""},
    {50, A, L, In::String, kBad, 32, kSuccess, ""},
    {50, A, N, In::String, 4, 3, kSuccess, ""},
    {50, A, N, In::String, 4, 0, kFail, ""},
    {50, A, N, In::Null, 0, 0, kFail, ""},
    {51, A, L, In::String, 4, 32, kSuccess, "Volume 3D"},
    {51, B, L, In::String, 18, 32, kSuccess, "Mask Source"},
    {51, A, L, In::String, 4, 9, kSuccess, "Volume 3D"},
    {51, A, L, In::String, 4, 3, kSuccess, "Vol"},
    {51, A, L, In::String, 4, 0, kFail, ""},
    {51, A, L, In::String, kBad, 32, kSuccess, ""},
    {51, A, L, In::Null, 0, 0, kFail, ""},
    {51, A, N, In::String, 4, 32, kFail, ""},
    {52, A, L, In::Number, 0, 0, kFail, ""},
    {53, A, N, In::Number, 0, 0, kFail, ""},
    {54, A, L, In::Number, 0, 0, kFail, ""},
    {55, A, N, In::Number, 0, 0, kFail, ""},
    {56, A, L, In::Number, 0, 0, kFail, ""},
    {57, A, N, In::Number, 0, 0, kFail, ""},
    {58, A, L, In::Number, 0, 0, kFail, ""},
    {59, A, N, In::Number, 0, 0, kFail, ""},
    {60, A, L, In::Number, 0, 0, kFail, ""},
};
// clang-format on

// The records a call may read or fill, made afresh for each row. The string buffer starts
// filled with '#' so that every byte the module writes shows, a terminator included.
struct Records {
    // Larger than the 32 bytes that the longest string row allows, so a write of up to 8 bytes
    // past that limit still lands in the buffer and shows up in Rendered.
    char text[40];
    FFGLViewportStruct viewport{0, 0, 32, 18};
    GetStringStruct string{};
    GetParameterElementNameStruct element{};
    // The -1 values are markers. A successful call replaces them, while the row with a bad
    // parameter number expects to read back "-1..-1".
    GetRangeStruct range{0, {-1.f, -1.f}};
    // Storage for the thumbnail's pixels. It belongs to the record set, so it outlives the call
    // that writes into it.
    std::vector<uint8_t> pixels;
    // No row expects a size of 7 by 7, so reading back "160x90" proves that the call wrote both
    // fields. The null buffer makes it a query for the size alone.
    GetThumbnailStruct thumbnail{7, 7, nullptr};
    GetParameterPairStruct pair{};
    // 77 is a marker too: the call without an instance has to leave it in place, while the
    // successful one sets it to 0.
    GetParamEventsStruct events{77, nullptr};
    SetParameterStruct setParam{};
    SetParameterElementValueStruct setElement{};
    SetBeatinfoStruct beat{128.f, 0.25f};
    SetHostinfoStruct hostInfo{"conformance", "1"};
    double seconds = 1.5;
    FFGLTextureStruct texture{};
    // Points into this same object. A copy of Records would still refer to the original's texture,
    // so the set is passed by reference and stays where it was made.
    FFGLTextureStruct* textures[1] = {&texture};
    // Filled in by the test, since it needs the handle of the fixture's framebuffer.
    ProcessOpenGLStruct frame{};
};

// Fills the record a row asks for and wraps its address, or wraps the number itself. The result
// points into r, so r has to live through the call, and Rendered must be given the same r
// afterwards.
FFMixed Input(const Row& row, Records& r) {
    switch (row.in) {
    case In::Number:
        return ffMixedFromUInt(row.a);
    case In::Null:
        return ffMixedFromPointer(nullptr);
    case In::Viewport:
        return ffMixedFromPointer(&r.viewport);
    case In::String:
        std::memset(r.text, '#', sizeof r.text);
        // row.b is the room offered to the module. With 3, "Volume 3D" comes back as "Vol" and the
        // other 37 bytes stay '#'. With 0 the call has to fail and write nothing.
        r.string = {row.a, {r.text, row.b}};
        return ffMixedFromPointer(&r.string);
    case In::Element:
        r.element = {row.a, row.b};
        return ffMixedFromPointer(&r.element);
    case In::Range:
        r.range.parameterNumber = row.a;
        return ffMixedFromPointer(&r.range);
    case In::ThumbnailPixels:
        // 160 * 90 * 4 = 57600 bytes, four for each pixel at the size the rows expect. A larger
        // thumbnail would need a larger buffer here, or the module would write past its end.
        r.pixels.assign(160 * 90 * 4, 0);
        r.thumbnail.rgbaPixelBuffer = r.pixels.data();
        return ffMixedFromPointer(&r.thumbnail);
    case In::Thumbnail:
        return ffMixedFromPointer(&r.thumbnail);
    case In::Pair:
        r.pair = {row.a, row.b};
        return ffMixedFromPointer(&r.pair);
    case In::Events:
        return ffMixedFromPointer(&r.events);
    case In::SetParam:
        // The code 6 row gives 0.6 as the default of parameter 2. Setting that same value leaves
        // the shared instance as the later code 9 row expects to find it.
        r.setParam = {row.a, ffMixedFromFloat(0.6f)};
        return ffMixedFromPointer(&r.setParam);
    case In::SetElement:
        r.setElement = {row.a, row.b, ffMixedFromFloat(1.f)};
        return ffMixedFromPointer(&r.setElement);
    case In::Beat:
        return ffMixedFromPointer(&r.beat);
    case In::HostInfo:
        return ffMixedFromPointer(&r.hostInfo);
    case In::Time:
        return ffMixedFromPointer(&r.seconds);
    case In::Frame:
        return ffMixedFromPointer(&r.frame);
    }
    // None of the listed inputs gets here. The line gives the function a return value after the
    // switch.
    return ffMixedFromUInt(0);
}

// What the module left in the record the host handed over; empty for records it only reads.
std::string Rendered(const Row& row, const Records& r) {
    char line[64] = {};
    switch (row.in) {
    case In::String: {
        std::string written;
        size_t end = sizeof r.text;
        // Whatever is still '#' at the end was never touched, so what remains is the part the
        // module wrote. This relies on no expected text ending in '#'.
        while (end > 0 && r.text[end - 1] == '#')
            --end;
        // A zero byte is spelled out as a backslash and a 0, so a terminator can't pass unseen:
        // "Vol" followed by one would differ from the "Vol" in the table.
        for (size_t i = 0; i < end; ++i)
            written += r.text[i] ? std::string(1, r.text[i]) : std::string("\\0");
        return written;
    }
    // %g drops trailing zeros, which is why the table says "0..2" and "0..0.99".
    case In::Range:
        std::snprintf(line, sizeof line, "%g..%g", r.range.range.min, r.range.range.max);
        return line;
    case In::Thumbnail:
    // Only the size is rendered, with or without a pixel buffer. The pixels themselves are
    // compared in ThumbnailIsTheKeptPicture.
    case In::ThumbnailPixels:
        std::snprintf(line, sizeof line, "%ux%u", r.thumbnail.width, r.thumbnail.height);
        return line;
    case In::Events:
        std::snprintf(line, sizeof line, "%u events", r.events.numEvents);
        return line;
    // Rows with other inputs therefore carry an empty kept string.
    default:
        return "";
    }
}

// Names a row in failure messages. {5, A, N, In::Number, kBad, 0, ...} becomes "code 5, after
// initialise, no instance, number (21, 0)". A fresh instance reads the same as the live one.
std::string Describe(const Row& row) {
    // Indexed by the numeric value of In, so the names have to stay in the enum's order: Element
    // is 4 and picks "element query". A new enumerator needs its name at the same place.
    static const char* const kInputs[] = {
        "number",        "null record", "viewport",      "string query",
        "element query", "range",       "thumbnail",     "thumbnail with pixels",
        "pair query",    "events",      "set parameter", "set element",
        "beat",          "host info",   "time",          "frame"};
    return "code " + std::to_string(row.code) +
           (row.phase == Phase::Before ? ", before initialise" : ", after initialise") +
           (row.who == Who::None ? ", no instance, " : ", instance, ") +
           kInputs[static_cast<int>(row.in)] + " (" + std::to_string(row.a) + ", " +
           std::to_string(row.b) + ")";
}

// Compares an answer by its raw bytes first, since a host may read the same value as a number or
// as a pointer.
void ExpectAnswer(const Want& want, FFMixed answer, const std::string& row) {
    // Starts at zero so that bytes an FFMixed smaller than 8 bytes doesn't fill compare as zero.
    // Copying the whole value also exposes stale data in the upper half, which reading UIntValue
    // alone would miss.
    uint64_t bits = 0;
    static_assert(sizeof answer <= sizeof bits, "FFMixed fits 8 bytes");
    std::memcpy(&bits, &answer, sizeof answer);
    switch (want.kind) {
    case Kind::Fail:
        EXPECT_EQ(bits, uint64_t{FF_FAIL}) << row;
        break;
    case Kind::Success:
        EXPECT_EQ(bits, uint64_t{FF_SUCCESS}) << row;
        break;
    case Kind::UInt:
        EXPECT_EQ(bits, uint64_t{want.value}) << row;
        break;
    case Kind::Null:
        EXPECT_EQ(bits, 0u) << row;
        break;
    case Kind::Text:
        // These have to be assertions, because the string comparison reads through the pointer.
        // They leave this helper only, so the loop over the table goes on with the next row.
        ASSERT_NE(answer.PointerValue, nullptr) << row;
        // A failure code is not zero, so it would pass the null check above and then be read as an
        // address.
        ASSERT_NE(answer.UIntValue, FF_FAIL) << row;
        EXPECT_STREQ(static_cast<const char*>(answer.PointerValue), want.text) << row;
        break;
    case Kind::Float:
        // The float takes the lower four bytes, and the upper four have to be zero. The number is
        // then compared exactly, without a tolerance.
        EXPECT_EQ(bits >> 32, 0u) << row;
        EXPECT_EQ(ffFloatFromMixed(answer), want.number) << row;
        break;
    case Kind::Pointer:
        EXPECT_NE(answer.PointerValue, nullptr) << row;
        EXPECT_NE(answer.UIntValue, FF_FAIL) << row;
        break;
    }
}

// Loads the shipped module and keeps one instance alive for a whole test. The table's rows share
// it, so what one row sets is still there for the rows after it.
class FFGLConformance : public ModuleTest {
protected:
    void SetUp() override {
        LoadModule(testing_support::ShippedModulePath());
        ASSERT_TRUE(input.Create(testing_support::SolidImage(32, 18, 0.6f, 0.4f, 0.2f, 1.f)));
        ASSERT_TRUE(target.Create(32, 18));
        ASSERT_TRUE(host->Initialise());
        live = host->Instantiate(32, 18);
        ASSERT_NE(live, nullptr);
    }
    void TearDown() override {
        // live is still null when SetUp stopped at an earlier assertion, and TearDown runs even
        // then.
        if (live) {
            EXPECT_TRUE(host->Deinstantiate(live));
        }
        // Released ahead of the base class's teardown, because deleting GL objects needs a current
        // context.
        input.Release();
        target.Release();
        ModuleTest::TearDown();
    }

    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    void* live = nullptr;
};

TEST_F(FFGLConformance, EveryCodeAnswersAsHostsExpect) {
    // 61 entries, for codes 0 to 60 inclusive. The row's code is used as an index without a check,
    // so a row with a higher code needs a larger vector.
    std::vector<bool> covered(61, false);
    for (const Row& row : kRows) {
        const std::string described = Describe(row);
        covered[row.code] = true;
        // Sent before every row, even when the module is already in that phase, so a row doesn't
        // depend on the phase its predecessor left. The live instance stays in use across these
        // calls: the code 22 row runs on it right after a deinitialise.
        host->Call(row.phase == Phase::Before ? FF_DEINITIALISE : FF_INITIALISE_V2, 0u, nullptr,
                   "phase");
        void* instance = row.who == Who::Live ? live : nullptr;
        // The one row that uses this destroys the instance through the call under test. With the
        // live one, later rows and TearDown would be using a dead pointer.
        if (row.who == Who::Fresh) {
            instance = host->Instantiate(32, 18);
            ASSERT_NE(instance, nullptr) << described;
        }
        // New for each row, so the markers are back in place and nothing written by an earlier
        // call can satisfy this one.
        Records records;
        records.texture = {32, 18, 32, 18, input.handle};
        records.frame = {1, records.textures, target.fbo};
        // A frame row draws, so the target and a viewport of its size are bound first, as a host
        // would do. The other rows are called with framebuffer 0 bound.
        if (row.in == In::Frame) {
            glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
            glViewport(0, 0, 32, 18);
        }
        FFMixed answer = host->Call(row.code, Input(row, records), instance, described.c_str());
        // Returns to framebuffer 0 whatever the call left bound, so the next row starts from the
        // same state.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ExpectAnswer(row.want, answer, described);
        EXPECT_EQ(Rendered(row, records), row.kept) << described;
        // A successful instantiate row creates an instance that nothing else refers to, so it is
        // destroyed here. The row with a null viewport answers with a failure and is skipped.
        if (row.code == FF_INSTANTIATE_GL && answer.UIntValue != FF_FAIL && answer.PointerValue) {
            EXPECT_TRUE(host->Deinstantiate(answer.PointerValue)) << described;
        }
    }
    // Checks the table itself: deleting the last row for a code fails here and doesn't silently
    // shrink the coverage.
    for (uint32_t code = 0; code <= 60; ++code)
        EXPECT_TRUE(covered[code]) << "no row for code " << code;
    // The message part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host->Violations().empty()) << host->Violations().front();
}

// The thumbnail's pixels are the picture kept beside the module's sources, as hosts get them:
// straight RGBA, top row first.
TEST_F(FFGLConformance, ThumbnailIsTheKeptPicture) {
    // The first call has no buffer and returns just the size. The second passes the same record
    // with a buffer made to that size, and this time the pixels are written.
    GetThumbnailStruct query{0, 0, nullptr};
    ASSERT_EQ(host->Call(FF_GET_THUMBNAIL, &query, nullptr, "thumbnail size").UIntValue,
              FF_SUCCESS);
    // The 16 extra bytes are a guard filled with 0xA5. At 160 by 90 the buffer has 57616 bytes, of
    // which the last 16 have to keep that value.
    std::vector<uint8_t> pixels(static_cast<size_t>(query.width) * query.height * 4 + 16, 0xA5);
    query.rgbaPixelBuffer = pixels.data();
    ASSERT_EQ(host->Call(FF_GET_THUMBNAIL, &query, nullptr, "thumbnail").UIntValue, FF_SUCCESS);

    int width = 0, height = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file stores, so both buffers have four bytes a pixel.
    // channels receives the file's own count and isn't used. The pointer's deleter hands the
    // memory back to the library that allocated it.
    std::unique_ptr<stbi_uc, void (*)(void*)> kept(
        stbi_load(ZYTH_THUMBNAIL_PNG, &width, &height, &channels, 4), stbi_image_free);
    ASSERT_TRUE(kept) << ZYTH_THUMBNAIL_PNG;
    // The sizes have to agree before the comparison, which reads the same number of bytes from
    // both buffers.
    ASSERT_EQ(query.width, static_cast<uint32_t>(width));
    ASSERT_EQ(query.height, static_cast<uint32_t>(height));
    const size_t size = static_cast<size_t>(width) * height * 4;
    EXPECT_EQ(std::memcmp(kept.get(), pixels.data(), size), 0);
    // Goes through the guard bytes one at a time, so a failure names the offset that was
    // overwritten.
    for (size_t at = size; at < pixels.size(); ++at)
        EXPECT_EQ(pixels[at], 0xA5) << "written past the thumbnail at byte " << at;
}

} // namespace
