/*
 * Sets up an effect's parameters and shader texts, builds the framework's programs, manages the
 * analysis targets and runs single offscreen passes. SetupFramework has to run before Init,
 * because the assembled texts and the motion flag it leaves behind decide which programs are
 * compiled. EnsureAnalysisTargets reads the same results to decide which optional targets to
 * create. Clean frees the GL objects and resets the sizes and times that describe them, but keeps
 * the parameters and assembled texts.
 */
#include "framework/FXBase.h"

#include "framework/FrameworkParams.h"
#include "framework/shaders/PassShaders.h"
#include "sdk/ffglex/FFGLScopedBindings.h"

#include <algorithm>

// The motion and physics warm-ups are left out here: EnsureAnalysisTargets restarts them when it
// creates their targets.
FXBase::FXBase() {
    inputWarm.Restart();
    fieldWarm.Restart();
    trailWarm.Restart();
}
FXBase::~FXBase() = default;

void FXBase::SetupFramework(const std::string& effectSource, bool make3D, int material,
                            int effectKind) {
    autoMaterial = std::clamp(material, 0, 9);
    // Must precede the assembly, which reads the motion flag set in here. The configuration has to
    // be final by now too, since its pre, state and overlay switches are copied below.
    DeclareFrameworkParams(make3D, effectKind);

    fx::AssemblyInput input;
    input.effectSource = effectSource;
    input.make3D = make3D;
    input.motionGroup = motionGroupDeclared;
    input.prePass = config.preEnabled;
    input.statePass = config.stateEnabled;
    input.brandOverlay = config.brandOverlay;
    assembled = fx::AssembleEffect(input);
    SetFragmentShader(assembled.mainText);
}

void FXBase::DeclareFrameworkParams(bool make3D, int effectKind) {
    // Looked up before any framework row is added, so a match can only be the effect's own
    // parameter. In that case the Motion rows are skipped, and so are the motion history program
    // and targets.
    motionGroupDeclared = FindParam(fx::params::kMotionSens) == nullptr;
    for (const fx::FrameworkParam& row : fx::FrameworkParamTable()) {
        if (row.group == fx::ParamGroup::Motion && !motionGroupDeclared)
            continue;
        if (row.group == fx::ParamGroup::Studio3D && !make3D)
            continue;
        AddParam(fx::MakeFrameworkParam(row, effectKind));
    }
    // Covers the effect's own parameters as well. Only the display name changes: Mask_Source shows
    // as "Mask Source", while lookups keep the underscore.
    for (uint32_t i = 0; i < GetNumParams(); ++i) {
        std::string display = GetParamName(i);
        std::replace(display.begin(), display.end(), '_', ' ');
        SetParamDisplayName(i, display);
    }
}

float FXBase::ParamValue(const char* name, float fallback) const {
    const ffglqs::ParamRange* param = FindParam(name);
    return param ? param->GetValue() : fallback;
}

FFResult FXBase::Init() {
    return BuildFixedPrograms() ? FF_SUCCESS : FF_FAIL;
}

bool FXBase::BuildFixedPrograms() {
    using fx::kPassThroughVertex;
    // Stops at the first program that fails, which makes Init fail. The trail and copy programs
    // are not built here and have failure flags of their own.
    return maskProgram.Compile(kPassThroughVertex, fx::kMaskFS) &&
           blurProgram.Compile(kPassThroughVertex, fx::kBlurFS) &&
           (!motionGroupDeclared ||
            motionHistoryProgram.Compile(kPassThroughVertex, fx::kMotionHistoryFS)) &&
           (!config.stateEnabled || BuildVariant(stateProgram, assembled.stateText)) &&
           (!config.preEnabled || BuildVariant(preProgram, assembled.preText)) &&
           (config.echoCount <= 0 ||
            echoCopyProgram.Compile(kPassThroughVertex, fx::kEchoCopyFS)) &&
           physicsProgram.Compile(kPassThroughVertex, fx::kPhysicsFS) &&
           inputStabiliseProgram.Compile(kPassThroughVertex, fx::kInputStabiliseFS) &&
           fieldStabiliseProgram.Compile(kPassThroughVertex, fx::kFieldStabiliseFS) &&
           (!assembled.genericInertia ||
            inertiaProgram.Compile(kPassThroughVertex, fx::kInertiaFS));
}

// The pre and state variants compile like the effect itself: standard header, parameter
// uniforms and the effect's vertex shader.
bool FXBase::BuildVariant(ffglex::FFGLShader& program, const std::string& text) {
    return program.Compile(StandardVertexShader(), BuildFragmentSource(text));
}

bool FXBase::BuildCopyProgram(ffglex::FFGLShader& program) {
    return program.Compile(fx::kPassThroughVertex, fx::kCopyFS);
}

void FXBase::Clean() {
    for (ffglex::FFGLShader* program :
         {&maskProgram, &blurProgram, &motionHistoryProgram, &stateProgram, &preProgram,
          &echoCopyProgram, &physicsProgram, &inputStabiliseProgram, &fieldStabiliseProgram,
          &inertiaProgram, &trailProgram, &copyProgram})
        program->FreeGLResources();
    ReleaseAnalysisTargets();
    inputHistory.Release();
    trailPair.Release();
    for (ffglex::FFGLFBO& slot : echoRing)
        slot.Release();
    preTarget.Release();
    statePair.Release();
    fx::pool::Release(renderScaleTarget);
    perfLog.Release();

    // Forgets the sizes and times together with the targets, so nothing released above still looks
    // current. The failure flags go too, as the programs they describe have been freed.
    stabilisationSize = {};
    renderScaleSize = {};
    echoHead = 0;
    echoSize = {};
    preSize = {};
    stateSize = {};
    lastEchoCapture = -1.0;
    previousStateTime = -1.0;
    stabilisationActive = false;
    revealActive = false;
    trailProgramFailed = false;
    copyProgramFailed = false;
}

bool FXBase::EnsureAnalysisTargets(int fieldHeight) {
    // Checking two targets is enough, because the height is recorded only once the whole set
    // exists and a failure releases all of it.
    if (analysisFieldHeight == fieldHeight && maskTarget.Exists() && blurTarget.Exists())
        return true;
    ReleaseAnalysisTargets();
    const int w = fx::kFieldWidth;
    const int h = fieldHeight;
    bool created = maskTarget.Create(w, h, GL_RGBA16F) && blurTarget.Create(w, h, GL_RGBA16F) &&
                   fieldHistory.Create(w, h, GL_RGBA16F) &&
                   (!motionGroupDeclared || motionHistory.Create(w, h, GL_RGBA16F)) &&
                   physicsPair.Create(w, h, GL_RGBA16F) && springPair.Create(w, h, GL_RGBA16F) &&
                   (!assembled.genericInertia || inertiaTarget.Create(w, h, GL_RGBA16F));
    if (!created) {
        ReleaseAnalysisTargets();
        return false;
    }
    fieldWarm.Restart();
    if (motionGroupDeclared) {
        motionHistory.Clear();
        motionWarm.Restart();
    }
    // The physics and spring pairs carry results from frame to frame, so new storage is cleared
    // and the warm-up and frame step start over with it.
    physicsPair.Clear();
    springPair.Clear();
    physicsWarm.Restart();
    frameStep.Reset();
    analysisFieldHeight = fieldHeight;
    return true;
}

void FXBase::ReleaseAnalysisTargets() {
    maskTarget.Release();
    blurTarget.Release();
    fieldHistory.Release();
    motionHistory.Release();
    physicsPair.Release();
    springPair.Release();
    inertiaTarget.Release();
    // No real field height equals 0, so the next EnsureAnalysisTargets builds the set again.
    analysisFieldHeight = 0;
}

void FXBase::RunPass(const ffglex::FFGLFBO& target, ffglex::FFGLShader& program,
                     std::initializer_list<PassInput> inputs,
                     const std::function<void(ffglex::FFGLShader&)>& setUniforms) {
    ffglex::ScopedFBOBinding bindTarget(target.fbo);
    // The viewport is not put back afterwards, so whoever draws to the host next has to set it.
    glViewport(0, 0, target.width, target.height);
    program.Use();
    GLuint unit = 0;
    for (const PassInput& input : inputs) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, input.texture);
        program.Set(input.sampler, static_cast<int>(unit));
        ++unit;
    }
    setUniforms(program);
    quad.Draw();
    // Unbinds downwards, units 2, 1, 0 for three inputs, which leaves unit 0 active. An input left
    // bound could clash with a later pass that draws into the same texture.
    while (unit > 0) {
        --unit;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glUseProgram(0);
}
