#pragma once
// What one call sends every program of the effect's texts: the standard uniforms and one float
// per parameter, as the call read them, so that every program drawn in the call gets the same.
#include "sdk/ffglex/FFGLShader.h"
#include "sdk/ffglqs/Param.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ffglqs {

// The uniforms the SDK sends by name, which a program may or may not declare: each has its slot,
// under which the program keeps the location it looked up once.
enum UniformSlot : size_t {
    kTimeSlot,
    kDeltaTimeSlot,
    kFrameSlot,
    kResolutionSlot,
    kBpmSlot,
    kPhaseSlot,
    kInputTextureSlot,
    kMaxUVSlot,
    kFirstParamSlot, // then one per parameter, in their order
};

// time, deltaTime, frame, bpm and phase of the call, and the viewport as `resolution`.
struct StandardUniforms {
    float time = 0.f;
    float deltaTime = 0.f;
    int frame = 0;
    float width = 0.f, height = 0.f;
    float bpm = 120.f;
    float phase = 0.f;
};

// Every parameter's value as the call found it, in declaration order, with its name.
class ParamSnapshot {
public:
    using Params = std::vector<std::shared_ptr<ParamRange>>;

    void Read(const Params& declared);
    // The value of the parameter of exactly this name; none when there is none.
    std::optional<float> Value(const std::string& name) const;

    const Params* params = nullptr;
    std::vector<float> values;
};

// To the program in use, the one that draws: `resolution` is the record's, or the given size of
// the target it draws into.
void SendStandardUniforms(ffglex::FFGLShader& program, const StandardUniforms& standard);
void SendStandardUniforms(ffglex::FFGLShader& program, const StandardUniforms& standard,
                          float width, float height);
void SendParamUniforms(ffglex::FFGLShader& program, const ParamSnapshot& snapshot);

} // namespace ffglqs
