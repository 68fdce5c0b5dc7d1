#pragma once
// What one frame is, worked out once before any stage runs, from one reading of every parameter
// (the effect's own included) and the host's viewport, and read, never written, by the stages.
// GL initialisation plans its first frame with the same rules.
#include "framework/FrameParams.h"
#include "framework/ShaderAssembly.h"
#include "gpu/FrameSizes.h"
#include "sdk/ffglqs/FrameUniforms.h"

namespace fx {

struct FramePlan {
    ffglqs::ParamSnapshot values;      // every parameter as the frame read it
    ffglqs::StandardUniforms standard; // what every program of the effect's texts is sent
    FrameParams params;                // the framework's parameters, from `values`
    float scale = 1.f;                 // the render scale Render_Scale gives for the viewport
    Size internal;                     // the viewport at that scale
    int fieldHeight = 0;
    bool reveal = false; // the motion reveal is asked for (FrameParams::RevealRequested)
    // The main pass takes the inertia displacement from the precomputed field, not from taps.
    bool inertiaPrecompute = false;
    int debrisRow = -1;      // the material row, or -1 while debris is off
    MainVariant mainVariant; // the main program the switches call for, the inertia field in use
};

} // namespace fx
