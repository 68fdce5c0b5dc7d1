#pragma once
// The main pass: the effect program, or the variant of it that the frame's switches call for
// once it is built, with every analysis texture on its fixed unit, into the host's picture or the
// offscreen target the frame loop hands it. The SDK compiles and owns the general effect program
// (`ffglqs::Plugin`'s `shader`, label "Effect"); this stage owns the variants, picks the program
// that draws and sends it the frame's uniforms, once.
#include "framework/EffectMemory.h"
#include "framework/FramePlan.h"
#include "framework/MainVariants.h"
#include "gpu/FramePass.h"

#include <optional>
#include <string>

namespace fx {

// The effect's hooks around the main draw, empty here. preMainDraw and postMainDraw run with the
// frame's main program in use, which is MainPass::Program(), not necessarily the general one.
class MainPassHooks {
public:
    virtual ~MainPassHooks() = default;
    virtual void preMainDraw() {}
    virtual void postMainDraw() {}
    virtual void bindOverlay(GLuint /*program*/) {}
    virtual void unbindOverlay() {}
    // The variant the main pass draws with, given the one the frame's switches call for; none
    // draws with the general program. Tests override it to compare the two.
    virtual std::optional<MainVariant> SelectMainVariant(const MainVariant& wanted) {
        return wanted;
    }
};

// What the main pass reads of the stages that ran before it this frame.
struct MainPassInputs {
    FrameInput input; // the current input
    const AnalysisFields& fields;
    const ffglex::FFGLFBO& inertiaField; // read when the plan's path is the field and it exists
    const ffglex::FFGLFBO* revealField;  // null while there is none
    const EffectMemory& memory;
    float beatClock; // after this frame's advance
};

class MainPass {
public:
    // general: the SDK's effect program, which draws where no variant is built. The variants are
    // built from the vertex source and, per variant, fragmentPrefix + the variant's main text.
    void Configure(ffglex::FFGLShader& general, const AssembledShader& assembled,
                   std::string vertexSource, std::string fragmentPrefix, bool motionControls,
                   bool brandOverlay);
    // The switches the parameters hold constant, with the inertia field in use or not.
    MainVariant PlanVariant(const FrameParams& params, bool inertiaField) const;
    // GL initialisation: starts the build of the variant the first frame's plan calls for;
    // until it is built the general program draws, the same pixels.
    void Request(const MainVariant& variant);
    void Release();

    // Draws into `offscreen` (cleared first) or, when null, the host's picture.
    void Run(const FramePlan& plan, const FrameValues& frame, const FrameGLState& glState,
             const MainPassInputs& inputs, const ffglex::FFGLFBO* offscreen, MainPassHooks& hooks);

    // The program of the frame's main pass: the variant once it is built, else the general one.
    ffglex::FFGLShader& Program() { return *program; }

private:
    // Points `program` at the one that draws this frame: the variant, once it is built.
    ffglex::FFGLShader& ChooseProgram(const MainVariant& wanted, MainPassHooks& hooks);

    ffglex::FFGLShader* general = nullptr;
    ffglex::FFGLShader* program = nullptr;
    const AssembledShader* assembled = nullptr;
    bool motionControls = false;
    bool brandOverlay = false;
    MainVariants variants;
};

} // namespace fx
