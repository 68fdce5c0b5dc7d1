#pragma once
// The fixed texture units of the effect program and its pre and state variants.
#include "sdk/ffglex/GLStateBackup.h"
#include "sdk/ffglex/ProgramCache.h"

#include <string>

namespace fx {

enum TextureUnit : GLuint {
    kInputUnit = 0,
    kMaskFieldUnit = 1,
    kMotionFieldUnit = 3,
    kPreUnit = 4,
    kPhysFieldUnit = 5,
    kRevealFieldUnit = 6,
    kDisplacementFieldUnit = 7,
    kStateUnit = 8,
    kEchoUnit0 = 9, // echoTex0 .. echoTex3 on 9 .. 12
    kInertiaFieldUnit = 15,
};

// Every unit a pass of the framework may bind; the host's textures and samplers on all of them
// are given back when the frame call returns.
constexpr GLuint kFrameworkUnitCount = 16;
static_assert(kFrameworkUnitCount <= ffglex::GLStateBackup::kUnits);

// The effect program's table, for the main pass and the pre and state passes: every sampler on
// its fixed unit, and the uniforms the framework sends. All optional: an effect reads what it
// uses, and a variant's optimiser drops what its switches leave unread.
extern const ffglex::ProgramTable kEffectProgramTable;

// A program of the effect's texts (a variant, the pre or the state pass) with that table.
ffglex::ProgramSources EffectProgramSources(std::string label, std::string vertex,
                                            std::string fragment);

} // namespace fx
