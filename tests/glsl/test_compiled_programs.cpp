// The validated texts are the texts the module compiles. The shipped effect renders a few frames
// of each look that brings a stage in (Studio 3D, the motion reveal, a reduced render scale,
// inertia, every debris material) and the memory test effect a few of its pre-pass, state passes
// and echo history; then every program in the program cache must be one of the validated texts,
// and every validated text other than the switch combinations must have been compiled, so a
// program added without its text in the catalogue fails here instead of escaping validation.
#include "GLContext.h"
#include "HostTextures.h"
#include "SyntheticDancer.h"
#include "effects/IMAG_Negalume.h"
#include "effects/NegalumeShader.h"
#include "framework/ShaderAssembly.h"
#include "glsl/ProgramTexts.h"
#include "modules/MemoryEffect.h"
#include "sdk/ffglex/ProgramCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using glsl_texts::ProgramText;

const int kWidth = 64, kHeight = 36;
const int kFramesPerLook = 3;

using Settings = std::vector<std::pair<const char*, float>>;

// Option parameters take the option's index.
const Settings kLooks[] = {
    {},
    {{"Palette", 2}, {"Scope", 1}, {"Studio_3D", 0.6f}},
    {{"Motion_Mode", 1}, {"Motion", 1}},
    {{"Render_Scale", 3}, {"Inertia", 2}},
};
// Material options 2 .. 11 are the ten materials, which between them take every debris shape.
const int kFirstMaterial = 2, kLastMaterial = 11;

struct Program {
    std::string vertex, geometry, fragment, varyings;
};

// A program cache key: the three stages and the varyings, separated by byte 1.
Program Split(const std::string& key) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t end = key.find('\x01'); end != std::string::npos; end = key.find('\x01', from)) {
        parts.push_back(key.substr(from, end - from));
        from = end + 1;
    }
    parts.push_back(key.substr(from));
    parts.resize(4);
    return {parts[0], parts[1], parts[2], parts[3]};
}

size_t CommonPrefix(const std::string& a, const std::string& b) {
    return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                               a.begin());
}

// Where a text compiled at run time leaves the nearest validated one.
std::string Unvalidated(const Program& program) {
    const ProgramText* nearest = nullptr;
    size_t same = 0;
    for (const ProgramText& text : glsl_texts::AllProgramTexts()) {
        const size_t prefix = CommonPrefix(text.fragment, program.fragment);
        if (!nearest || prefix > same) {
            nearest = &text;
            same = prefix;
        }
    }
    std::string report = "a compiled program is not among the validated texts";
    if (!program.geometry.empty() || !program.varyings.empty())
        report += " (it has a geometry stage or feedback varyings)";
    report += "; its fragment text (" + std::to_string(program.fragment.size()) +
              " characters) leaves " + nearest->name + "'s at character " + std::to_string(same) +
              ": \"" + program.fragment.substr(same > 40 ? same - 40 : 0, 160) + "\"";
    if (program.vertex != nearest->vertex)
        report += "; vertex text:\n" + program.vertex;
    return report;
}

class CompiledPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        context = hostkit::GLContext::Create(&error);
        ASSERT_TRUE(context) << error;
        ASSERT_TRUE(target.Create(kWidth, kHeight));
        ASSERT_TRUE(input.Create(hostkit::DancerFrame(kWidth, kHeight, 0.0)));
    }
    void TearDown() override {
        input.Release();
        target.Release();
        context.reset();
    }

    void Set(FXBase& effect, const char* name, float value) {
        for (uint32_t i = 0; i < effect.GetNumParams(); ++i)
            if (std::string(effect.GetParamName(i)) == name) {
                EXPECT_EQ(effect.SetFloatParameter(i, value), FF_SUCCESS) << name;
                return;
            }
        ADD_FAILURE() << "no parameter " << name;
    }

    // A few frames of the dancer, so that stages built on first need are built.
    void Render(FXBase& effect) {
        for (int i = 0; i < kFramesPerLook; ++i, ++frame) {
            const double seconds = frame / 60.0;
            input.Upload(hostkit::DancerFrame(kWidth, kHeight, seconds));
            FFGLTextureStruct texture{kWidth, kHeight, kWidth, kHeight, input.handle};
            FFGLTextureStruct* textures[1] = {&texture};
            ProcessOpenGLStruct process{1, textures, target.fbo};
            effect.SetTime(seconds);
            glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
            glViewport(0, 0, kWidth, kHeight);
            EXPECT_EQ(effect.ProcessOpenGL(&process), FF_SUCCESS) << "frame " << frame;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }

    // The programs the cache holds now, while the effect still uses them.
    void Collect() {
        for (const std::string& key : ffglex::ProgramCache::Keys(ffglex::CurrentGLContextId()))
            compiled.insert(key);
    }

    std::unique_ptr<hostkit::GLContext> context;
    std::string error;
    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    int frame = 0;
    std::set<std::string> compiled;
};

TEST_F(CompiledPrograms, AreTheValidatedTexts) {
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    IMAG_Negalume negalume;
    ASSERT_EQ(negalume.InitGL(&viewport), FF_SUCCESS);
    for (const Settings& look : kLooks) {
        for (const auto& [name, value] : look)
            Set(negalume, name, value);
        Render(negalume);
    }
    Set(negalume, "Debris", 1.f);
    for (int material = kFirstMaterial; material <= kLastMaterial; ++material) {
        Set(negalume, "Material", static_cast<float>(material));
        Render(negalume);
    }
    Collect();
    negalume.DeInitGL();

    MemoryEffect memory;
    ASSERT_EQ(memory.InitGL(&viewport), FF_SUCCESS);
    Render(memory);
    Collect();
    memory.DeInitGL();

    std::set<std::string> seen;
    for (const std::string& key : compiled) {
        const Program program = Split(key);
        auto validated =
            std::find_if(glsl_texts::AllProgramTexts().begin(), glsl_texts::AllProgramTexts().end(),
                         [&](const ProgramText& text) {
                             return text.vertex == program.vertex &&
                                    text.fragment == program.fragment && program.geometry.empty() &&
                                    program.varyings.empty();
                         });
        if (validated == glsl_texts::AllProgramTexts().end())
            ADD_FAILURE() << Unvalidated(program);
        else
            seen.insert(validated->name);
    }
    for (const ProgramText& text : glsl_texts::AllProgramTexts()) {
        if (!text.combination) {
            EXPECT_TRUE(seen.count(text.name))
                << text.name << " was validated but no look compiled it";
        }
    }
}

} // namespace

// GL initialisation builds the main-program variant that the parameters and the host's viewport
// of that moment call for, so the first frame needs no build: the nine inertia taps up to
// 4,000,000 output pixels, the precomputed inertia field above, no inertia at Inertia 0.
TEST_F(CompiledPrograms, GLInitialisationBuildsTheVariantTheFirstFrameDrawsWith) {
    fx::AssemblyInput shipped;
    shipped.effectSource = fx::kNegalumeShader;
    shipped.make3D = true;
    shipped.motionGroup = true;
    shipped.volumeParam = true;
    const fx::AssembledShader assembled = fx::AssembleEffect(shipped);
    struct Case {
        uint32_t width, height;
        float inertia;
        fx::InertiaPath path;
    };
    const Case cases[] = {
        {2000, 2000, 1.f, fx::InertiaPath::Taps},
        {4001, 1000, 1.f, fx::InertiaPath::Field},
        {kWidth, kHeight, 0.f, fx::InertiaPath::Idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string wanted =
            fx::MainVariantText(assembled, {c.path, false, false, false}).Text();
        const FFGLViewportStruct viewport{0, 0, c.width, c.height};
        IMAG_Negalume negalume;
        Set(negalume, "Inertia", c.inertia);
        ASSERT_EQ(negalume.InitGL(&viewport), FF_SUCCESS);
        const std::vector<std::string> keys =
            ffglex::ProgramCache::Keys(ffglex::CurrentGLContextId());
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
            const std::string fragment = Split(key).fragment;
            return fragment.size() >= wanted.size() &&
                   fragment.compare(fragment.size() - wanted.size(), wanted.size(), wanted) == 0;
        }));
        negalume.DeInitGL();
    }
}
