#include "framework/FXBase.h"

#include "framework/FrameworkParams.h"

#include <algorithm>

FXBase::FXBase() = default;
FXBase::~FXBase() = default;

void FXBase::SetupFramework(const std::string& effectSource, bool make3D, int material,
                            int effectKind) {
    autoMaterial = std::clamp(material, 0, 9);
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
    motionGroupDeclared = FindParam(fx::params::kMotionSens) == nullptr;
    for (const fx::FrameworkParam& row : fx::FrameworkParamTable()) {
        if (row.group == fx::ParamGroup::Motion && !motionGroupDeclared)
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

float FXBase::ParamValue(const char* name, float fallback) const {
    const ffglqs::ParamRange* param = FindParam(name);
    return param ? param->GetValue() : fallback;
}

FFResult FXBase::Init() {
    return FF_SUCCESS;
}

FFResult FXBase::Render(ProcessOpenGLStruct* frame) {
    return ffglqs::Effect::Render(frame);
}

void FXBase::Clean() {}
