#pragma once
#include "debris/DebrisStage.h"
#include "diagnostics/PerfLog.h"
#include "framework/BodyPhysics.h"
#include "framework/EffectMemory.h"
#include "framework/FXConfig.h"
#include "framework/FramePlan.h"
#include "framework/InputStabilisation.h"
#include "framework/MainPass.h"
#include "framework/MaskField.h"
#include "framework/MotionHistory.h"
#include "framework/RenderScalePass.h"
#include "framework/ShaderAssembly.h"
#include "sdk/ffglex/FFGLSampler.h"
#include "sdk/ffglqs/Effect.h"
#include "sdk/ffglqs/FrameClock.h"

#include <string>

// The effect framework every effect of the family derives from. An effect declares its own
// parameters, sets its configuration, then calls SetupFramework with its fragment source.
// The frame entry conducts the stages of every frame, the main pass among them (see
// FXFrame.cpp), and draws the result at full or reduced size. The effect's hooks around the main
// draw are those of fx::MainPassHooks.
class FXBase : public ffglqs::Effect, public fx::MainPassHooks {
public:
    FXBase();
    ~FXBase() override;

    FFResult Init() override;
    FFResult Render(ProcessOpenGLStruct* frame) override;
    void Clean() override;

    // After the analysis, before effect memory and the main pass; empty here.
    virtual void postAnalysis() {}

protected:
    // Declares the framework's parameters after the effect's own, names them for display and
    // assembles the fragment texts. effectKind 1 and 2 pick the Scope and Mask_Source
    // defaults.
    void SetupFramework(const std::string& effectSource, bool make3D, int autoMaterial,
                        int effectKind);

    // The frame's value of the parameter of exactly this name (FrameValue), or the fallback: for
    // an effect's own parameters; the framework's are in the frame plan's fx::FrameParams.
    float ParamValue(const char* name, float fallback) const;
    // The frame the parameters now call for at this viewport.
    fx::FramePlan PlanFrame(int viewportWidth, int viewportHeight) const;

    // The main program of the frame's main pass: the variant for the frame's switches once it
    // is built, else the general program (`shader`). An effect that sends uniforms of its own
    // in preMainDraw sends them through it.
    ffglex::FFGLShader& MainProgram() { return mainPass.Program(); }

    // Requests the plain copy program of the render-scale blit, at GL initialisation; the first
    // frame at a reduced scale waits for it.
    virtual bool BuildCopyProgram(ffglex::FFGLShader& program);

    fx::FXConfig config;

private:
    void DeclareFrameworkParams(bool make3D, int effectKind);

    // The mask field, motion history and physics targets at 480 x field height, re-created
    // together when the field height changes.
    bool EnsureAnalysisTargets(int fieldHeight);
    void ReleaseAnalysisTargets();

    // The render scale Render_Scale gives for the host's viewport.
    static float RenderScaleFor(const fx::FrameParams& params, int viewportWidth,
                                int viewportHeight);

    fx::AssembledShader assembled;
    bool motionControls = false; // the framework declared Motion_Mode .. Motion_Decay
    int autoMaterial = 0;        // the debris material row "Auto" picks, 0..9
    int effectKind = 0;          // picks the Scope and Mask_Source defaults

    // The stages, in the order the frame runs them.
    fx::InputStabilisation inputStabilisation;
    fx::MaskField maskField;
    fx::MotionHistory motionHistory;
    fx::BodyPhysics bodyPhysics;
    fx::EffectMemory effectMemory{config};
    fx::MainPass mainPass;
    fx::RenderScalePass renderScale;
    fx::debris::DebrisStage debris;

    // The host's input is read through it on every unit it is bound to.
    ffglex::FFGLSampler inputSampler;

    int analysisFieldHeight = 0; // 0 = no analysis target set
    ffglqs::FrameStep frameStep;
    ffglqs::BarCounter bars;

    diagnostics::PerfLog perfLog;
};
