#pragma once
#include "framework/FXConfig.h"
#include "framework/ShaderAssembly.h"
#include "sdk/ffglqs/Effect.h"

#include <string>

// The effect framework every effect of the family derives from. An effect declares its own
// parameters, sets its configuration, then calls SetupFramework with its fragment source.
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

    fx::FXConfig config;

private:
    void DeclareFrameworkParams(bool make3D, int effectKind);

    fx::AssembledShader assembled;
    bool motionGroupDeclared = false;
    int autoMaterial = 0;
};
