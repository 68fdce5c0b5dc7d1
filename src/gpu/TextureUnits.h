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

// The effect program's inputs and uniforms, for the main pass and the pre and state passes: every
// sampler on its fixed unit, and the uniforms the framework sends. All optional: an effect reads
// what it uses, and a variant's optimiser drops what its switches leave unread.
struct EffectInputs : ffglex::ProgramInputs {
    ffglex::Sampler inputTexture{this, "inputTexture", kInputUnit, true};
    ffglex::Sampler maskField{this, "maskField", kMaskFieldUnit, true};
    ffglex::Sampler motionField{this, "motionField", kMotionFieldUnit, true};
    ffglex::Sampler preTex{this, "preTex", kPreUnit, true};
    ffglex::Sampler physField{this, "physField", kPhysFieldUnit, true};
    ffglex::Sampler revealField{this, "revealField", kRevealFieldUnit, true};
    ffglex::Sampler displacementField{this, "displacementField", kDisplacementFieldUnit, true};
    ffglex::Sampler stateTex{this, "stateTex", kStateUnit, true};
    ffglex::Sampler echoTex0{this, "echoTex0", kEchoUnit0, true};
    ffglex::Sampler echoTex1{this, "echoTex1", kEchoUnit0 + 1, true};
    ffglex::Sampler echoTex2{this, "echoTex2", kEchoUnit0 + 2, true};
    ffglex::Sampler echoTex3{this, "echoTex3", kEchoUnit0 + 3, true};
    ffglex::Sampler inertiaField{this, "inertiaField", kInertiaFieldUnit, true};
};
struct EffectUniforms : ffglex::ProgramUniforms {
    ffglex::Vec2Uniform maxUV{this, "maxUV", true};
    ffglex::Vec2Uniform fieldTexel{this, "fieldTexel", true};
    ffglex::FloatUniform beatClock{this, "beatClock", true};
    ffglex::FloatUniform fxInertiaPre{this, "fxInertiaPre", true};
    ffglex::Vec4Uniform echoAge{this, "echoAge", true};
    ffglex::IntUniform echoCount{this, "echoCount", true};
    ffglex::IntUniform stateIter{this, "stateIter", true};
    ffglex::Vec2Uniform stateTexel{this, "stateTexel", true};
    ffglex::FloatUniform stateDt{this, "stateDt", true};
    ffglex::Vec2Uniform preTexel{this, "preTexel", true};
};
extern const EffectInputs kEffectInputs;
extern const EffectUniforms kEffectUniforms;
extern const ffglex::ProgramTable kEffectProgramTable;

// A program of the effect's texts (a variant, the pre or the state pass) with that table.
ffglex::ProgramSources EffectProgramSources(std::string label, ffglex::ShaderSource vertex,
                                            ffglex::ShaderSource fragment);

} // namespace fx
