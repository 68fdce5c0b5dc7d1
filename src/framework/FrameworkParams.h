#pragma once
// The framework's parameters: declaration order, defaults, ranges and option labels.
#include "sdk/ffglqs/Param.h"

#include <memory>
#include <vector>

namespace fx {

namespace params {
constexpr const char* kMotionMode = "Motion_Mode";
constexpr const char* kMotion = "Motion";
constexpr const char* kMotionSens = "Motion_Sens";
constexpr const char* kMotionDecay = "Motion_Decay";
constexpr const char* kStudio3D = "Studio_3D";
constexpr const char* kDebris = "Debris";
constexpr const char* kCollide = "Collide";
constexpr const char* kGround = "Ground";
constexpr const char* kMaterial = "Material";
constexpr const char* kEdgeSmooth = "Edge_Smooth";
constexpr const char* kInertia = "Inertia";
constexpr const char* kScope = "Scope";
constexpr const char* kMaskSource = "Mask_Source";
constexpr const char* kLumaKey = "Luma_Key";
constexpr const char* kRenderScale = "Render_Scale";
// Not the framework's own: the relief amount an effect may declare and pass to vol3D.
constexpr const char* kVolume3D = "Volume_3D";
} // namespace params

enum class ParamGroup { Motion, Studio3D, Always };
enum class DefaultRule { Fixed, ScopeByKind, MaskSourceByKind };

struct FrameworkParam {
    const char* name;
    ParamGroup group;
    float defaultValue;
    float min;
    float max;
    std::vector<const char*> options; // empty for a range parameter
    DefaultRule defaultRule;
};

const std::vector<FrameworkParam>& FrameworkParamTable();

// The row's default for an effect of this kind: the value of a range, the index of an option.
float DefaultValue(const FrameworkParam& row, int effectKind);

std::shared_ptr<ffglqs::ParamRange> MakeFrameworkParam(const FrameworkParam& row, int effectKind);

} // namespace fx
