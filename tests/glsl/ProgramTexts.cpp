#include "glsl/ProgramTexts.h"

#include "debris/DebrisAtlasPass.h"
#include "debris/DebrisRenderPass.h"
#include "debris/DebrisSimulationPass.h"
#include "effects/IMAG_Negalume.h"
#include "effects/NegalumeShader.h"
#include "framework/ShaderAssembly.h"
#include "framework/shaders/PassShaders.h"
#include "modules/MemoryEffect.h"

#include <algorithm>

namespace glsl_texts {

namespace {

// The effects' own fragment header and parameter uniforms come from their instances.
class NegalumeTexts : public IMAG_Negalume {
public:
    using ffglqs::Plugin::BuildFragmentSource;
};

class MemoryTexts : public MemoryEffect {
public:
    using ffglqs::Plugin::BuildFragmentSource;
};

struct FixedPassBody {
    const char* name;
    const char* body;
};

const FixedPassBody kFixedPasses[] = {
    {"mask", fx::kMaskFS},
    {"blur", fx::kBlurFS},
    {"field_stabilise", fx::kFieldStabiliseFS},
    {"physics_derivatives", fx::kPhysicsDerivativesFS},
    {"physics", fx::kPhysicsFS},
    {"inertia", fx::kInertiaFS},
    {"copy", fx::kCopyFS},
    {"input_stabilise", fx::kInputStabiliseFS},
    {"motion_history", fx::kMotionHistoryFS},
    {"reveal_trail", fx::kRevealTrailFS},
    {"echo_copy", fx::kEchoCopyFS},
};

class Catalogue {
public:
    // A text already listed (under any name) is not listed again.
    void Add(const std::string& name, const ffglex::ShaderSource& vertexSource,
             const ffglex::ShaderSource& fragmentSource, bool combination = false) {
        const std::string vertex = vertexSource.Text();
        const std::string fragment = fragmentSource.Text();
        auto same = [&](const ProgramText& t) {
            return t.vertex == vertex && t.fragment == fragment;
        };
        if (std::none_of(texts.begin(), texts.end(), same))
            texts.push_back({name, vertex, fragment, fragmentSource, combination});
    }
    std::vector<ProgramText> texts;
};

std::string Digit(bool on) {
    return on ? "1" : "0";
}

struct Switches {
    bool genericInertia, make3D, motion, volume;
};

// Every main-program variant of an assembled effect: the inertia path, Studio 3D, the reveal
// and the relief each fixed on and off. Which of them a look compiles depends on its parameters,
// so none is required to have been compiled.
template <class Texts>
void AddMainVariants(Catalogue& catalogue, const Texts& texts, const std::string& prefix,
                     const fx::AssembledShader& out) {
    const std::string vertex = ffglqs::Plugin::StandardVertexShader();
    const char* paths[] = {"idle", "taps", "field"};
    for (const fx::InertiaPath path :
         {fx::InertiaPath::Idle, fx::InertiaPath::Taps, fx::InertiaPath::Field})
        for (const bool studio3D : {false, true})
            for (const bool reveal : {false, true})
                for (const bool relief : {false, true})
                    catalogue.Add(prefix + "_variant_inertia_" + paths[static_cast<int>(path)] +
                                      "_3d" + Digit(studio3D) + "_reveal" + Digit(reveal) +
                                      "_relief" + Digit(relief),
                                  vertex,
                                  texts.BuildFragmentSource(
                                      fx::MainVariantText(out, {path, studio3D, reveal, relief})),
                                  true);
}

// The main text of the invert-and-glow source under the switches. The generic inertia is off for
// a source that names bodyVel or inertia, comments included.
void AddEffectTexts(Catalogue& catalogue, const NegalumeTexts& negalume, const Switches& on,
                    bool combination) {
    const std::string vertex = ffglqs::Plugin::StandardVertexShader();
    fx::AssemblyInput input;
    input.effectSource = fx::kNegalumeShader;
    if (!on.genericInertia)
        input.effectSource += "\n// rides the body itself: bodyVel\n";
    input.make3D = on.make3D;
    input.motionGroup = on.motion;
    input.volumeParam = on.volume;
    const fx::AssembledShader out = fx::AssembleEffect(input);
    const std::string inertia = "inertia" + Digit(on.genericInertia);
    catalogue.Add("main_" + inertia + "_3d" + Digit(on.make3D) + "_motion" + Digit(on.motion),
                  vertex, negalume.BuildFragmentSource(out.mainText), combination);
    if (!combination)
        AddMainVariants(catalogue, negalume, "main", out);
}

// The shipped effect's texts (every switch on, a Volume_3D parameter) with all its main-program
// variants, which between them take every value of the variant defines, then every other
// combination of the switches that change the main text: FX_GENERIC_INERTIA, FX_MAKE_3D and
// FX_MOTION_REVEAL. FX_BRAND 1 is left out: it calls the brand overlay kit, which the library
// does not carry and no effect asks for.
void AddEffectTexts(Catalogue& catalogue) {
    const NegalumeTexts negalume;
    AddEffectTexts(catalogue, negalume, {true, true, true, true}, false);
    for (const bool genericInertia : {true, false})
        for (const bool make3D : {true, false})
            for (const bool motion : {true, false})
                for (const bool volume : {true, false})
                    AddEffectTexts(catalogue, negalume, {genericInertia, make3D, motion, volume},
                                   true);
}

// The memory test effect: no 3D, the framework's motion group, a pre-pass and state passes.
void AddMemoryEffectTexts(Catalogue& catalogue) {
    const MemoryTexts memory;
    const std::string vertex = ffglqs::Plugin::StandardVertexShader();
    fx::AssemblyInput input;
    input.effectSource = kMemoryShader;
    input.motionGroup = true;
    input.prePass = true;
    input.statePass = true;
    const fx::AssembledShader out = fx::AssembleEffect(input);
    catalogue.Add("memory_main", vertex, memory.BuildFragmentSource(out.mainText));
    AddMainVariants(catalogue, memory, "memory", out);
    catalogue.Add("memory_pre", vertex, memory.BuildFragmentSource(out.preText));
    catalogue.Add("memory_state", vertex, memory.BuildFragmentSource(out.stateText));
}

void AddPassTexts(Catalogue& catalogue) {
    for (const FixedPassBody& pass : kFixedPasses)
        catalogue.Add(pass.name, fx::kPassThroughVertex, fx::FixedPass(pass.body));
    catalogue.Add("input_stabilise_texels", fx::kPassThroughVertex,
                  fx::FixedPass(std::string(fx::kInputTexelsDefine) + fx::kInputStabiliseFS));

    using fx::debris::DebrisRenderPass;
    catalogue.Add("debris_simulation", fx::kPassThroughVertex,
                  fx::debris::DebrisSimulationPass::FragmentText());
    catalogue.Add("debris_atlas", fx::kPassThroughVertex,
                  fx::debris::DebrisAtlasPass::FragmentText());
    catalogue.Add("debris_bin", fx::kPassThroughVertex, DebrisRenderPass::BinText());
    catalogue.Add("debris_plain", fx::kPassThroughVertex, DebrisRenderPass::PlainText());
    catalogue.Add("debris_look", fx::kPassThroughVertex, DebrisRenderPass::LookText());
    catalogue.Add("debris_live", fx::kPassThroughVertex, DebrisRenderPass::LiveText());
    catalogue.Add("debris_walk_any_shape", fx::kPassThroughVertex, DebrisRenderPass::WalkText(-1));
    for (int shape = 0; shape < DebrisRenderPass::kShapePrograms; ++shape)
        catalogue.Add("debris_walk_shape" + std::to_string(shape), fx::kPassThroughVertex,
                      DebrisRenderPass::WalkText(shape));
}

} // namespace

const std::vector<ProgramText>& AllProgramTexts() {
    static const std::vector<ProgramText> texts = [] {
        Catalogue catalogue;
        AddEffectTexts(catalogue);
        AddMemoryEffectTexts(catalogue);
        AddPassTexts(catalogue);
        return catalogue.texts;
    }();
    return texts;
}

} // namespace glsl_texts
