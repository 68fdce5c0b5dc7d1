/*
 * Holds the one table that ties the effect's sampler and uniform names to the framework, and hands
 * it out with each set of program texts. The names must match the shader texts exactly.
 */
#include "gpu/TextureUnits.h"

#include <utility>

namespace fx {

// The echo samplers take consecutive units from kEchoUnit0, so echoTex3 lands on 9 + 3 = 12; a
// further one would need 13.
const ffglex::ProgramTable kEffectProgramTable = {
    {{"inputTexture", kInputUnit, true},
     {"maskField", kMaskFieldUnit, true},
     {"motionField", kMotionFieldUnit, true},
     {"preTex", kPreUnit, true},
     {"physField", kPhysFieldUnit, true},
     {"revealField", kRevealFieldUnit, true},
     {"displacementField", kDisplacementFieldUnit, true},
     {"stateTex", kStateUnit, true},
     {"echoTex0", kEchoUnit0, true},
     {"echoTex1", kEchoUnit0 + 1, true},
     {"echoTex2", kEchoUnit0 + 2, true},
     {"echoTex3", kEchoUnit0 + 3, true},
     {"inertiaField", kInertiaFieldUnit, true}},
    {{"maxUV", true},
     {"fieldTexel", true},
     {"resolution", true},
     {"beatClock", true},
     {"fxInertiaPre", true},
     {"echoAge", true},
     {"echoCount", true},
     {"stateIter", true},
     {"stateTexel", true},
     {"stateDt", true},
     {"preTexel", true}},
};

ffglex::ProgramSources EffectProgramSources(std::string label, std::string vertex,
                                            std::string fragment) {
    // The table has static storage, so its address stays valid in the record.
    return {std::move(vertex), std::string(),       std::move(fragment), {},
            std::move(label),  &kEffectProgramTable};
}

} // namespace fx
