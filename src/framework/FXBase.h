#pragma once
#include "diagnostics/PerfLog.h"
#include "framework/FXConfig.h"
#include "framework/FrameSizes.h"
#include "framework/ShaderAssembly.h"
#include "framework/SharedTargetPool.h"
#include "framework/TargetPair.h"
#include "framework/TextureUnits.h"
#include "host/FrameClock.h"
#include "sdk/ffglqs/Effect.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The effect framework every effect of the family derives from. An effect declares its own
// parameters, sets its configuration, then calls SetupFramework with its fragment source.
// Around the effect's program it runs the analysis passes of every frame and draws the result
// at full or reduced size.
class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override;

    FFResult Init() override;
    FFResult Render(ProcessOpenGLStruct* frame) override;
    void Clean() override;

    // Hooks around the passes; empty here.
    virtual void preMainDraw() {}
    virtual void postMainDraw() {}
    virtual void postAnalysis() {}
    virtual void bindOverlay(GLuint /*program*/) {}
    virtual void unbindOverlay() {}

    const fx::AssembledShader& GetAssembledShader() const { return assembled; }

protected:
    // Declares the framework's parameters after the effect's own, names them for display and
    // assembles the fragment texts. autoMaterial is clamped to 0..9; effectKind 1 and 2 pick
    // the Scope and Mask_Source defaults.
    void SetupFramework(const std::string& effectSource, bool make3D, int autoMaterial,
                        int effectKind);

    // The current value of the parameter of exactly this name, or the fallback.
    float ParamValue(const char* name, float fallback) const;

    // Builds the plain copy program of the render-scale blit.
    virtual bool BuildCopyProgram(ffglex::FFGLShader& program);

    fx::FXConfig config;

private:
    struct PassInput {
        const char* sampler;
        GLuint texture;
    };
    struct FrameInput {
        GLuint texture;
        float maxU, maxV;
    };

    void DeclareFrameworkParams(bool make3D, int effectKind);
    bool BuildFixedPrograms();
    bool BuildVariant(ffglex::FFGLShader& program, const std::string& text);

    bool EnsureAnalysisTargets(int fieldHeight);
    void ReleaseAnalysisTargets();

    // One offscreen pass: target bound with its own viewport, inputs on units 0, 1, ...
    void RunPass(const ffglex::FFGLFBO& target, ffglex::FFGLShader& program,
                 std::initializer_list<PassInput> inputs,
                 const std::function<void(ffglex::FFGLShader&)>& setUniforms);

    // Input stabilisation and the reveal trail; returns the frame's current input.
    FrameInput RunStabilisation(const FrameInput& hostInput, const FFGLTextureStruct& texture,
                                float scale, const fx::Size& internal, float edgeSmooth,
                                bool revealRequested);
    void RunRevealTrail();
    void RunFieldPasses(const FrameInput& input, float maskMode, float lumaKey, float amin);
    void RunMotionHistory(const FrameInput& input);
    void RunPhysicsPasses(bool inertiaPrecompute, const GLint hostViewport[4]);
    void RunEchoCapture(const FrameInput& input, const GLint hostViewport[4]);
    void RunPrePass(const FrameInput& input, const fx::Size& internal, int internalHeightRaw);
    void RunStatePasses(const FrameInput& input, const GLint hostViewport[4]);
    // Standard, parameter and analysis uniforms of the pre and state variants.
    void BindVariantInputs(ffglex::FFGLShader& program, const FrameInput& input,
                           fx::UnitBindings& units);
    void RunMainPass(const FrameInput& input, const GLint hostViewport[4], float scale,
                     const fx::Size& internal, bool inertiaPrecompute);
    void RunBlit(const GLint hostViewport[4]);

    fx::AssembledShader assembled;
    bool motionGroupDeclared = false;
    int autoMaterial = 0;

    // Programs of the framework's own passes and the effect's variants.
    ffglex::FFGLShader maskProgram;
    ffglex::FFGLShader blurProgram;
    ffglex::FFGLShader motionHistoryProgram;
    ffglex::FFGLShader stateProgram;
    ffglex::FFGLShader preProgram;
    ffglex::FFGLShader echoCopyProgram;
    ffglex::FFGLShader physicsProgram;
    ffglex::FFGLShader inputStabiliseProgram;
    ffglex::FFGLShader fieldStabiliseProgram;
    ffglex::FFGLShader inertiaProgram;
    ffglex::FFGLShader trailProgram;
    ffglex::FFGLShader copyProgram;
    bool trailProgramFailed = false;
    bool copyProgramFailed = false;

    // The analysis target set, at 480 x field height.
    int analysisFieldHeight = 0;
    ffglex::FFGLFBO maskTarget;
    ffglex::FFGLFBO blurTarget;
    fx::TargetPair fieldHistory;
    int fieldHistoryIndex = 0;
    fx::TargetPair motionHistory;
    int motionHistoryIndex = 0;
    fx::TargetPair physicsPair;
    fx::TargetPair springPair;
    int physicsIndex = 0; // shared by the physics and spring pairs
    ffglex::FFGLFBO inertiaTarget;
    fx::WarmUp fieldWarm;
    fx::WarmUp motionWarm;
    fx::WarmUp physicsWarm;

    // Input stabilisation and the reveal trail, at the stabilisation size.
    fx::Size stabilisationSize;
    fx::TargetPair inputHistory;
    int inputHistoryIndex = 0;
    fx::TargetPair trailPair;
    int trailIndex = 0;
    fx::WarmUp inputWarm;
    fx::WarmUp trailWarm;
    bool stabilisationActive = false;
    bool revealActive = false;

    // Effect memory.
    ffglex::FFGLFBO echoRing[4];
    fx::Size echoSize;
    int echoHead = 0;
    double echoCaptureTime[4] = {};
    double lastEchoCapture = -1.0;
    ffglex::FFGLFBO preTarget;
    fx::Size preSize;
    fx::TargetPair statePair;
    int stateIndex = 0;
    fx::Size stateSize;
    double previousStateTime = -1.0;
    float stateDt = 1.f / 60.f;

    fx::PoolHandle renderScaleTarget;
    fx::Size renderScaleSize;

    host::FrameStep frameStep;
    host::BarCounter bars;

    diagnostics::PerfLog perfLog;
};
