/*
 * Checks the text that shader assembly produces, without handing it to a GLSL compiler. It covers
 * the guard on built-in calls, the edits of an effect's source, the inertia switch read from that
 * source, the whole assembled text and the main variants. Most tests fill an AssemblyInput, pass
 * it through AssembleEffect and compare the text exactly or by position, so a changed define,
 * order or blank shows up here. The variant tests then pass the assembled shader on to
 * MainVariantText. The tests share only the helpers and the expected defines at the top and keep
 * no state between them.
 */
#include "effects/NegalumeShader.h"
#include "framework/ShaderAssembly.h"
#include "framework/shaders/SafeMathShims.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Overlapping matches count too, since the search resumes one character after each hit: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// Turns on the 3D stage and the motion group; the passes, the brand overlay and the volume
// parameter keep the defaults of AssemblyInput unless a test sets them.
fx::AssemblyInput PluginInput(const std::string& source) {
    fx::AssemblyInput input;
    input.effectSource = source;
    input.make3D = true;
    input.motionGroup = true;
    return input;
}

// The start of the main text for PluginInput with a source that does not mention inertia. It is
// compared byte for byte from offset 0, so the order of the lines matters as much as their
// content.
const char kPluginDefines[] = "#define FX_GENERIC_INERTIA 1\n"
                              "#define FX_MAKE_3D 1\n"
                              "#define FX_MOTION_REVEAL 1\n"
                              "#define FX_BRAND 0\n"
                              "vec2 fxUV;\n"
                              "vec2 fxUV0;\n"
                              "uniform sampler2D revealField;\n"
                              "uniform sampler2D inertiaField;\n"
                              "uniform float fxInertiaPre;\n";

// Source text and what the guard must make of it; equal strings mean that the guard has to leave
// the text alone.
struct GuardCase {
    const char* in;
    const char* out;
};

// The guard works on plain text. A name counts when no identifier character or dot stands before
// it and a parenthesis follows on the same line, with only blanks or tabs between, which are kept.
// Comments are not skipped, as the last case shows.
TEST(CallGuard, RewritesOnlyCallsOfTheGuardedBuiltIns) {
    const GuardCase cases[] = {
        {"pow(x, 2.0)", "fxPow(x, 2.0)"},
        {"pow  (x, 2.0)", "fxPow  (x, 2.0)"},
        {"pow\t \t(x, 2.0)", "fxPow\t \t(x, 2.0)"},
        {"pow\n(x, 2.0)", "pow\n(x, 2.0)"},
        {"pow \r\n(x, 2.0)", "pow \r\n(x, 2.0)"},
        {"a*(pow(x,y))", "a*(fxPow(x,y))"},
        {"mypow(x) + my_pow(x) + m2pow(x)", "mypow(x) + my_pow(x) + m2pow(x)"},
        {"powder(x) + sqrtish(x)", "powder(x) + sqrtish(x)"},
        {"v.pow(x) + s.sqrt (x)", "v.pow(x) + s.sqrt (x)"},
        {"float pow; pow = 1.0;", "float pow; pow = 1.0;"},
        {"pow", "pow"},
        {"sqrt   ", "sqrt   "},
        {"inversesqrt(x) + sqrt(x)", "inversesqrt(x) + fxSqrt(x)"},
        {"log2(x) + log(x) + log10(x)", "fxLog2(x) + fxLog(x) + log10(x)"},
        {"atan(y, x) + atan2(y, x)", "fxAtan(y, x) + atan2(y, x)"},
        {"smoothstep(0.0, 1.0, normalize(v).x)", "fxSmoothstep(0.0, 1.0, fxNormalize(v).x)"},
        {"sqrt(sqrt(pow(x, 0.5)))", "fxSqrt(fxSqrt(fxPow(x, 0.5)))"},
        {"x=pow(a,b);y=pow(c,d);", "x=fxPow(a,b);y=fxPow(c,d);"},
        {"// pow (x)\n", "// fxPow (x)\n"},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fx::ApplyCallGuard(c.in), c.out);
    }
}

// Guarding twice must equal guarding once, here on the source of a whole effect rather than on
// fragments.
TEST(CallGuard, LeavesNoCallToRewriteInGuardedText) {
    // A replacement must never be matched again (fxPow contains "Pow", not "pow").
    std::string once = fx::ApplyCallGuard(fx::kNegalumeShader);
    EXPECT_EQ(fx::ApplyCallGuard(once), once);
    // Without this the comparison above would also pass for a guard that changes nothing.
    EXPECT_NE(once, std::string(fx::kNegalumeShader));
}

// The edit matches substrings, not identifiers: my_i_uvOffset becomes my_fxUVOffset, and the
// comment is changed as well. The second main stays, which shows that the renaming stops after the
// first.
TEST(EffectEdit, RenamesOnlyTheFirstMainAndEveryUvSubstring) {
    const std::string source = "vec2 my_i_uvOffset = i_uv; // i_uv\n"
                               "void main() { fragColor = vec4(i_uv, 0, 1); }\n"
                               "void main() {}\n";
    std::string edited = fx::EditEffectSource(source, "fxMainZyth", true);
    EXPECT_EQ(edited, "vec2 my_fxUVOffset = fxUV; // fxUV\n"
                      "void fxMainZyth() { fragColor = vec4(fxUV, 0, 1); }\n"
                      "void main() {}\n");

    // With the last argument false the coordinate keeps its name. Nothing ahead of main changes
    // length then, so the renamed function starts at the same offset as in the source.
    std::string variant = fx::EditEffectSource(source, "fxUnusedMainZyth", false);
    EXPECT_EQ(Count(variant, "i_uv"), Count(source, "i_uv"));
    EXPECT_EQ(variant.find("void fxUnusedMainZyth()"), source.find("void main()"));

    // Only the exact spelling "void main()" is found; with a blank before the parenthesis the
    // source comes back unchanged.
    EXPECT_EQ(fx::EditEffectSource("void main () {}", "fxMainZyth", true), "void main () {}");
}

// The search is for the substrings bodyVel and inertia, with case respected and comments included.
// So inertiaP turns the generic inertia off, while Inertia and BodyVel leave it on.
TEST(GenericInertia, OffWhenTheSourceMentionsBodyVelocityOrInertia) {
    const std::pair<const char*, bool> cases[] = {
        {"void main() {}", true},
        {"// rides bodyVel\nvoid main() {}", false},
        {"/* inertia */ void main() {}", false},
        {"vec2 d = inertiaP(uv);", false},
        {"float k = Inertia;", true},
        {"vec2 v = BodyVel(uv);", true},
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(fx::UsesGenericInertia(source), expected);
        fx::AssembledShader out = fx::AssembleEffect(PluginInput(source));
        EXPECT_EQ(out.genericInertia, expected);
        // Searching backwards from position 0 can match only at the very start, so this demands
        // that the switch is the first line of the text.
        EXPECT_EQ(out.mainText.Text().rfind(expected ? "#define FX_GENERIC_INERTIA 1\n"
                                                     : "#define FX_GENERIC_INERTIA 0\n",
                                            0),
                  0u);
    }
}

// Follows one real effect through the whole assembly. With neither pass asked for, the pre and
// state texts have to stay empty.
TEST(Assembly, PluginTextHasDefinesShimsThenGuardedLibraryEffectAndWrapper) {
    fx::AssembledShader out = fx::AssembleEffect(PluginInput(fx::kNegalumeShader));
    const std::string text = out.mainText.Text();
    EXPECT_TRUE(out.genericInertia);
    EXPECT_TRUE(out.preText.empty());
    EXPECT_TRUE(out.stateText.empty());

    std::vector<std::string> names;
    for (const ffglex::ShaderPart& part : out.mainText.parts)
        names.push_back(part.name);
    EXPECT_EQ(names, (std::vector<std::string>{"header", "shims", "library", "effect", "wrapper"}));
    // The header's defines, a line directive and the untouched shims have to open the text in this
    // order.
    const std::string prefix =
        std::string(kPluginDefines) + "#line 100001 1\n" + fx::kSafeMathShims;
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0);

    // Everything after the shims went through the guard, the shims themselves did not.
    const std::string guarded = text.substr(prefix.size());
    // Guarding this remainder again changes nothing, which holds only if no call in it was left
    // unguarded.
    EXPECT_EQ(fx::ApplyCallGuard(guarded), guarded);
    // The guard would change the shims, so finding them verbatim in the prefix above proves that
    // they bypassed it.
    EXPECT_NE(fx::ApplyCallGuard(fx::kSafeMathShims), std::string(fx::kSafeMathShims));

    // One landmark per stage: a library function, the 3D function, the renamed effect main and the
    // wrapper's main.
    size_t library = text.find("vec4 srcPM(vec2 p)");
    size_t studio = text.find("vec4 make3DPM(");
    size_t effect = text.find("void fxMainZyth()");
    size_t wrapper = text.find("void main()");
    // The other landmarks need no such check. A missing 3D or effect function would be npos and
    // fail the comparison with the landmark after it, and a missing wrapper fails the count of
    // mains.
    ASSERT_NE(library, std::string::npos);
    EXPECT_LT(prefix.size(), library);
    EXPECT_LT(library, studio);
    EXPECT_LT(studio, effect);
    EXPECT_LT(effect, wrapper);
    EXPECT_EQ(Count(text, "void main()"), 1u);
    EXPECT_EQ(Count(text, "void fxMainZyth()"), 1u);
    // The effect samples at the framework's coordinate; only the wrapper reads i_uv.
    EXPECT_EQ(text.find("i_uv"), text.find("i_uv", wrapper));
    EXPECT_NE(text.find("fxUV / maxUV"), std::string::npos);
}

// Sets the switches by hand instead of through PluginInput, so that each of them is seen both on
// and off.
TEST(Assembly, SwitchesFollowTheInputs) {
    struct Case {
        bool make3D, motion, brand;
        const char* defines;
    };
    const Case cases[] = {
        {false, false, false,
         "#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 0\n"},
        {true, false, false,
         "#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 0\n"},
        {false, true, true,
         "#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defines);
        fx::AssemblyInput input;
        input.effectSource = "void main() { fragColor = vec4(0.0); }";
        input.make3D = c.make3D;
        input.motionGroup = c.motion;
        input.brandOverlay = c.brand;
        std::string text = fx::AssembleEffect(input).mainText.Text();
        // The three switches have to follow the inertia line directly. That line is 29 characters
        // long with its line break, so they must be found at offset 29.
        EXPECT_EQ(text.find(c.defines), std::string("#define FX_GENERIC_INERTIA 1\n").size());
    }
}

// Relief can be left out of a variant only if both the source and the input allow it, so each
// source is tried with and without the volume parameter.
TEST(MainVariantText, ReliefIsLeftOutOnlyWhenEveryReliefCallTakesVolume3D) {
    struct Case {
        const char* source;
        bool takesVolume;
    };
    // The last argument of every vol3D or vol3DPM call must be Volume_3D alone, blanks aside.
    // Commas inside nested calls do not end an argument. One differing call, no call at all or an
    // unclosed call gives false.
    const Case cases[] = {
        {"vec3 c = vol3D(col, uv, Volume_3D);", true},
        {"vec4 c = vol3DPM(pm, uv,  Volume_3D );", true},
        {"vec3 c = vol3D(mix(a, b, t), f(uv, 2.0), Volume_3D);", true},
        {"vec3 c = vol3D(col, uv, Volume_3D * 0.5);", false},
        {"vec3 c = vol3D(col, uv, 0.5);", false},
        {"vec3 c = vol3D(col, uv, Volume_3D) + vol3D(col, uv, Studio_3D);", false},
        {"vec3 c = col; // no relief", false},
        {"vec3 c = vol3D(col, uv, Volume_3D", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(fx::ReliefTakesVolume3D(c.source), c.takesVolume);
        const std::string source = std::string("void main() { ") + c.source + " }";
        for (bool volumeParam : {false, true}) {
            fx::AssemblyInput input = PluginInput(source);
            input.volumeParam = volumeParam;
            const fx::AssembledShader out = fx::AssembleEffect(input);
            EXPECT_EQ(out.reliefFollowsVolume, volumeParam && c.takesVolume);
            // Empty braces make the default variant, which has relief off.
            const std::string idle = fx::MainVariantText(out, {}).Text();
            EXPECT_EQ(idle.find("#define FX_RELIEF_IDLE\n") == 0, out.reliefFollowsVolume);
            // A variant that shows relief must not carry the idle define anywhere, whatever the
            // source looks like.
            fx::MainVariant relief;
            relief.relief = true;
            EXPECT_EQ(fx::MainVariantText(out, relief).Text().find("#define FX_RELIEF_IDLE"),
                      std::string::npos);
        }
    }
}

// Each variant is the main text with defines ahead of it that fix its switches, and nothing
// else changed.
TEST(MainVariantText, IsTheMainTextWithTheFramesSwitchesFixed) {
    fx::AssemblyInput input = PluginInput(fx::kNegalumeShader);
    input.volumeParam = true;
    const fx::AssembledShader out = fx::AssembleEffect(input);
    // The expected texts below contain FX_RELIEF_IDLE, which appears only if this holds, so the
    // test stops here otherwise.
    ASSERT_TRUE(out.reliefFollowsVolume);
    using fx::InertiaPath;
    struct Case {
        fx::MainVariant variant;
        const char* fixed;   // put in front of the defines block
        const char* inertia; // FX_GENERIC_INERTIA
        const char* stages;  // FX_MAKE_3D and FX_MOTION_REVEAL
    };
    // The variant's values are the inertia path, the 3D stage, the reveal and the relief. Idle
    // sets FX_GENERIC_INERTIA to 0 and adds no path define, while Taps and Field keep it at 1 and
    // add path 1 or 2. Without relief, FX_RELIEF_IDLE comes first.
    const Case cases[] = {
        {{InertiaPath::Idle, false, false, false}, "#define FX_RELIEF_IDLE\n", "0", "0 0"},
        {{InertiaPath::Taps, false, false, true}, "#define FX_INERTIA_PATH 1\n", "1", "0 0"},
        {{InertiaPath::Field, true, false, true}, "#define FX_INERTIA_PATH 2\n", "1", "1 0"},
        {{InertiaPath::Taps, false, true, false},
         "#define FX_RELIEF_IDLE\n#define FX_INERTIA_PATH 1\n",
         "1",
         "0 1"},
        {{InertiaPath::Idle, true, true, true}, "", "0", "1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        const std::string stages = c.stages;
        std::string expected = out.mainText.Text();
        const std::string on =
            "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n";
        // The replacement below overwrites this many characters from the start, so they have to be
        // exactly these three lines.
        ASSERT_EQ(expected.find(on), 0u);
        // The digits sit at positions 0 and 2 of the stages string. For "0 1" this writes
        // FX_MAKE_3D 0 and FX_MOTION_REVEAL 1, and everything after the three lines stays as
        // assembled.
        expected.replace(0, on.size(),
                         std::string(c.fixed) + "#define FX_GENERIC_INERTIA " + c.inertia +
                             "\n#define FX_MAKE_3D " + stages[0] + "\n#define FX_MOTION_REVEAL " +
                             stages[2] + "\n");
        EXPECT_EQ(fx::MainVariantText(out, c.variant).Text(), expected);
    }

    // Switches the main text does not have stay as it has them: with no generic inertia, no 3D
    // and no motion group every variant is the main text.
    fx::AssemblyInput bare;
    // The word inertia in the comment is enough to switch the generic inertia off; 3D and motion
    // keep their defaults.
    bare.effectSource = "void main() { fragColor = vec4(0.0); } // inertia of its own";
    const fx::AssembledShader plain = fx::AssembleEffect(bare);
    EXPECT_EQ(fx::MainVariantText(plain, {InertiaPath::Field, true, true, true}), plain.mainText);
    EXPECT_EQ(fx::MainVariantText(plain, {}), plain.mainText);
}

// The index is dense and one to one, so every variant has a slot of its own.
TEST(MainVariantText, EveryVariantHasItsOwnIndex) {
    std::vector<bool> seen(fx::kMainVariantCount, false);
    // The loops visit 3 x 2 x 2 x 2 = 24 variants, and each must land in a slot that no earlier
    // one took.
    for (const fx::InertiaPath path :
         {fx::InertiaPath::Idle, fx::InertiaPath::Taps, fx::InertiaPath::Field})
        for (const bool studio3D : {false, true})
            for (const bool reveal : {false, true})
                for (const bool relief : {false, true}) {
                    const int index = fx::MainVariantIndex({path, studio3D, reveal, relief});
                    // These stop the test before an index outside the vector is used on it.
                    ASSERT_GE(index, 0);
                    ASSERT_LT(index, fx::kMainVariantCount);
                    EXPECT_FALSE(seen[index]) << index;
                    seen[index] = true;
                }
}

// The pre and state passes are texts of their own, built from the same source. They keep i_uv in
// the effect's code, where the main text would have fxUV.
TEST(Assembly, VariantsKeepTheEffectCoordinateAndClampTheirResult) {
    const std::string source = "vec4 fxPre(vec2 uv) { return vec4(pow(uv.x, 2.0)); }\n"
                               "vec4 fxState(vec2 uv) { return vec4(sqrt(uv.y)); }\n"
                               "void main() { fragColor = texture(inputTexture, i_uv); }\n";
    fx::AssemblyInput input = PluginInput(source);
    input.prePass = true;
    input.statePass = true;
    fx::AssembledShader out = fx::AssembleEffect(input);

    struct Variant {
        std::string text;
        const char* define;
        const char* main;
    };
    // Both wrappers clamp what they write. The state wrapper first replaces each component whose
    // exponent bits are all set, which in IEEE floats means infinity or NaN, with 0, and it then
    // allows no negative values.
    const Variant variants[] = {
        {out.preText.Text(), "#define FX_PRE 1\n",
         "fragColor = clamp(fxPre(i_uv / maxUV), -65000.0, 65000.0);"},
        {out.stateText.Text(), "#define FX_STATE 1\n",
         "vec4 s = fxState(i_uv / maxUV); fragColor = clamp(mix(s, vec4(0.0), "
         "equal(floatBitsToUint(s) & uvec4(0x7F800000u), uvec4(0x7F800000u))), 0.0, 65000.0);"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.define);
        // A shorter header than the main text has: the pass's own define replaces the switches,
        // and the inertia uniforms are gone.
        const std::string header = std::string(v.define) +
                                   "vec2 fxUV;\n"
                                   "vec2 fxUV0;\n"
                                   "uniform sampler2D revealField;\n" +
                                   "#line 100001 1\n" + fx::kSafeMathShims;
        ASSERT_EQ(v.text.compare(0, header.size(), header), 0);
        const std::string guarded = v.text.substr(header.size());
        EXPECT_EQ(fx::ApplyCallGuard(guarded), guarded);
        EXPECT_NE(guarded.find("fxPow(uv.x, 2.0)"), std::string::npos);
        EXPECT_NE(guarded.find("texture(inputTexture, i_uv)"), std::string::npos);
        // The effect's own main stays in the text under a name that is not called, which leaves
        // the wrapper's as the one entry point.
        EXPECT_NE(guarded.find("void fxUnusedMainZyth()"), std::string::npos);
        EXPECT_NE(guarded.find(v.main), std::string::npos);
        EXPECT_EQ(Count(v.text, "void main()"), 1u);
        // Names that belong to the main text alone. Looking for fxMainZyth does not trip over
        // fxUnusedMainZyth, because the latter does not contain it as a substring.
        for (const char* absent : {"FX_GENERIC_INERTIA", "FX_MAKE_3D", "FX_MOTION_REVEAL",
                                   "FX_BRAND", "inertiaField", "fxInertiaPre", "fxMainZyth"})
            EXPECT_EQ(v.text.find(absent), std::string::npos) << absent;
    }
}

} // namespace
