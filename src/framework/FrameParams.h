#pragma once
// The framework's parameters as one frame reads them, once, into one record: the host's value of
// each parameter the effect declares, the parameter table's default for any other.
#include "framework/FrameworkParams.h"

#include <functional>
#include <optional>

namespace fx {

struct FrameParams {
    float motionMode = 0.f;
    float motion = 0.f;
    float motionSens = 0.f;
    float motionDecay = 0.f;
    float studio3D = 0.f;
    float debris = 0.f;
    float collide = 0.f;
    float ground = 0.f;
    float material = 0.f;
    float edgeSmooth = 0.f;
    float inertia = 0.f;
    float scope = 0.f;
    float maskSource = 0.f;
    float lumaKey = 0.f;
    float renderScale = 0.f;
    // Not the framework's: the relief amount an effect may declare, 0 without it.
    float volume3D = 0.f;

    // The declared parameter of this name, or null.
    using Find = std::function<std::optional<float>(const char* name)>;

    // Every framework parameter at the table's default for an effect of this kind.
    static FrameParams Defaults(int effectKind);
    static FrameParams Read(const Find& find, int effectKind);
    // The field of the parameter of this name; null for a name the record does not hold.
    static float FrameParams::*Field(const char* name);

    // The motion reveal is asked for: the framework declared the motion controls, Motion_Mode is
    // "Motion" and Motion is above 0.001. The wrapper main applies the same rule in GLSL.
    bool RevealRequested(bool motionControls) const;
    // Mask_Source's mode, or 2 (the whole frame) when Scope is "Full Frame".
    float MaskMode() const;
};

} // namespace fx
