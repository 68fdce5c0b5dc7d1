/*
 * Copies the parameters' values once, then sends parameter uniforms from that copy, so a value set
 * between two draws changes neither. Read has to run first: until then lookups find nothing and no
 * parameter uniform is sent.
 */
#include "sdk/ffglqs/FrameUniforms.h"

namespace ffglqs {

void ParamSnapshot::Read(const Params& declared) {
    params = &declared;
    values.resize(declared.size());
    for (size_t i = 0; i < declared.size(); ++i)
        values[i] = declared[i]->GetValue();
}

std::optional<float> ParamSnapshot::Value(const std::string& name) const {
    // A parameter declared after Read has no value yet, so the loop stops at the shorter list:
    // with three values and four parameters, the fourth gives none.
    for (size_t i = 0; params && i < params->size() && i < values.size(); ++i)
        if ((*params)[i]->GetName() == name)
            return values[i];
    return std::nullopt;
}

void SendStandardUniforms(ffglex::FFGLShader& program, const StandardUniforms& standard) {
    SendStandardUniforms(program, standard, standard.width, standard.height);
}

void SendStandardUniforms(ffglex::FFGLShader& program, const StandardUniforms& standard,
                          float width, float height) {
    program.SetIfPresent(kTimeSlot, "time", standard.time);
    program.SetIfPresent(kDeltaTimeSlot, "deltaTime", standard.deltaTime);
    program.SetIfPresent(kFrameSlot, "frame", standard.frame);
    program.SetIfPresent(kResolutionSlot, "resolution", width, height);
    program.SetIfPresent(kBpmSlot, "bpm", standard.bpm);
    program.SetIfPresent(kPhaseSlot, "phase", standard.phase);
}

void SendParamUniforms(ffglex::FFGLShader& program, const ParamSnapshot& snapshot) {
    // The slot follows the declaration index: the third parameter uses slot 8 + 2 = 10.
    for (size_t i = 0; snapshot.params && i < snapshot.params->size() && i < snapshot.values.size();
         ++i)
        program.SetIfPresent(kFirstParamSlot + i, (*snapshot.params)[i]->GetName().c_str(),
                             snapshot.values[i]);
}

} // namespace ffglqs
