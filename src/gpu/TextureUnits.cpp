/*
 * Defines the one table of inputs and uniforms that every result of EffectProgramSources points
 * to, so variants agree on sampler units.
 */
#include "gpu/TextureUnits.h"

#include <utility>

namespace fx {

const EffectInputs kEffectInputs;
const EffectUniforms kEffectUniforms;
const ffglex::ProgramTable kEffectProgramTable = {&kEffectInputs, &kEffectUniforms};

ffglex::ProgramSources EffectProgramSources(std::string label, ffglex::ShaderSource vertex,
                                            ffglex::ShaderSource fragment) {
    return {std::move(vertex), {}, std::move(fragment), {}, std::move(label), &kEffectProgramTable};
}

} // namespace fx
