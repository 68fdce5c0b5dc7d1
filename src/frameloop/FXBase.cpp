// The framework's set-up, its parameters and the GL lifetime of its stages.
#include "frameloop/FXBase.h"

#include "debris/DebrisMaterial.h"
#include "framework/FrameworkParams.h"
#include "framework/shaders/PassShaders.h"
#include "gpu/FrameSizes.h"
#include "gpu/TextureUnits.h"
#include "sdk/ffglex/FFGLLog.h"

#include <algorithm>
#include <cmath>
#include <string>

FXBase::FXBase() {
    SetShaderTable(&fx::kEffectProgramTable);
}
FXBase::~FXBase() = default;

void FXBase::SetupFramework(const std::string& effectSource, bool make3D, int material, int kind) {
    autoMaterial = std::clamp(material, 0, fx::debris::kMaterialCount - 1);
    effectKind = kind;
    DeclareFrameworkParams(make3D, kind);

    fx::AssemblyInput input;
    input.effectSource = effectSource;
    input.make3D = make3D;
    input.motionGroup = motionControls;
    input.prePass = config.preEnabled;
    input.statePass = config.stateEnabled;
    input.brandOverlay = config.brandOverlay;
    input.volumeParam = FindParam(fx::params::kVolume3D) != nullptr;
    assembled = fx::AssembleEffect(input);
    SetFragmentShader(assembled.mainText);
}

void FXBase::DeclareFrameworkParams(bool make3D, int effectKind) {
    motionControls = FindParam(fx::params::kMotionSens) == nullptr;
    for (const fx::FrameworkParam& row : fx::FrameworkParamTable()) {
        if (row.group == fx::ParamGroup::Motion && !motionControls)
            continue;
        if (row.group == fx::ParamGroup::Studio3D && !make3D)
            continue;
        AddParam(fx::MakeFrameworkParam(row, effectKind));
    }
    for (uint32_t i = 0; i < GetNumParams(); ++i) {
        std::string display = GetParamName(i);
        std::replace(display.begin(), display.end(), '_', ' ');
        SetParamDisplayName(i, display);
    }
}

float FXBase::RenderScaleFor(const fx::FrameParams& params, int viewportWidth, int viewportHeight) {
    const float scaleOption = params.renderScale;
    const int option = std::isfinite(scaleOption) ? static_cast<int>(std::lround(scaleOption)) : 0;
    return fx::RenderScale(option, viewportWidth, viewportHeight);
}

float FXBase::ParamValue(const char* name, float fallback) const {
    return FrameValue(name).value_or(fallback);
}

fx::FramePlan FXBase::PlanFrame(int viewportWidth, int viewportHeight) const {
    fx::FramePlan plan;
    plan.values = FrameSnapshot();
    plan.standard = FrameStandardUniforms();
    // The framework's parameters from that reading, the table's defaults for any the effect
    // left out.
    plan.params = fx::FrameParams::Read(
        [&plan](const char* name) { return plan.values.Value(name); }, effectKind);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The analysis field follows the viewport the host last set, through resize.
    plan.fieldHeight = fx::FieldHeight(static_cast<int>(currentViewport.width),
                                       static_cast<int>(currentViewport.height), maxTextureSize);
    plan.reveal = plan.params.RevealRequested(motionControls);
    plan.scale = RenderScaleFor(plan.params, viewportWidth, viewportHeight);
    plan.internal = fx::InternalRenderSize(viewportWidth, viewportHeight, plan.scale);
    plan.inertiaPrecompute = assembled.genericInertia && fx::UsesInertiaPrecompute(plan.internal);
    plan.debrisRow =
        fx::debris::SelectDebrisRow(plan.params.material, plan.params.debris, autoMaterial);
    plan.mainVariant = mainPass.PlanVariant(plan.params, plan.inertiaPrecompute);
    return plan;
}

// The pre and state variants and the main program's variants compile like the effect itself:
// standard header, parameter uniforms and the effect's vertex shader. Only the programs the
// first frame cannot do without are built here; the others are requested, the main variant the
// current parameters call for at the host's viewport first, and built one a frame after the
// frame's drawing, or when a frame needs one first. Until its variant is built the main pass
// draws with the general program, which draws the same pixels. The optional programs (the
// render-scale copy, the reveal trail, the debris programs) leave their stage off when they fail.
FFResult FXBase::Init() {
    mainPass.Configure(shader, assembled, StandardVertexShader(), BuildFragmentSource("").Text(),
                       motionControls, config.brandOverlay);
    const fx::FramePlan plan = PlanFrame(static_cast<int>(currentViewport.width),
                                         static_cast<int>(currentViewport.height));
    mainPass.Request(plan.mainVariant);
    renderScale.Create([this](ffglex::FFGLShader& program) { return BuildCopyProgram(program); });
    debris.Create();

    if (!inputSampler.Create()) {
        ffglex::FFGLLog("Instantiation failed: no sampler object for the input");
        return FF_FAIL;
    }
    const bool built =
        maskField.Create() && (!motionControls || motionHistory.Create()) &&
        effectMemory.Create(StandardVertexShader(), BuildFragmentSource(assembled.stateText),
                            BuildFragmentSource(assembled.preText)) &&
        bodyPhysics.Create(assembled.genericInertia) && inputStabilisation.Create();
    return built ? FF_SUCCESS : FF_FAIL;
}

bool FXBase::BuildCopyProgram(ffglex::FFGLShader& program) {
    return program.Request(fx::RenderScalePass::CopySources());
}

void FXBase::Clean() {
    mainPass.Release();
    inputSampler.Release();
    inputStabilisation.Release();
    maskField.Release();
    motionHistory.Release();
    bodyPhysics.Release();
    effectMemory.Release();
    renderScale.Release();
    debris.Release();
    perfLog.Release();
    analysisFieldHeight = 0;
}

bool FXBase::EnsureAnalysisTargets(int fieldHeight) {
    if (analysisFieldHeight == fieldHeight && maskField.TargetsExist())
        return true;
    ReleaseAnalysisTargets();
    const int width = fx::kFieldWidth;
    const char* failed = nullptr;
    if (!maskField.CreateTargets(width, fieldHeight))
        failed = "mask field";
    else if (motionControls && !motionHistory.CreateTargets(width, fieldHeight))
        failed = "motion history";
    else if (!bodyPhysics.CreateTargets(width, fieldHeight))
        failed = "body physics";
    if (failed) {
        ReleaseAnalysisTargets();
        ffglex::FFGLLog(("Frame failed: the " + std::string(failed) + " targets (" +
                         std::to_string(width) + " x " + std::to_string(fieldHeight) +
                         ") could not be created; the next frame tries again")
                            .c_str());
        return false;
    }
    frameStep.Reset();
    analysisFieldHeight = fieldHeight;
    return true;
}

void FXBase::ReleaseAnalysisTargets() {
    maskField.ReleaseTargets();
    motionHistory.ReleaseTargets();
    bodyPhysics.ReleaseTargets();
    analysisFieldHeight = 0;
}
