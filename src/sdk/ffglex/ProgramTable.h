#pragma once
// What a pass reads of its program, declared once beside the pass as two structs: its inputs, one
// `Sampler` member per sampler with its texture unit, and its uniforms, one typed `Uniform` member
// per uniform. A member's name is the GLSL name; a draw sets and binds by member, so a misspelt
// member does not build. The program cache resolves the table once after linking, points the
// samplers at their units and keeps the locations with the program, indexed by member.
#include "sdk/ffglex/GL.h"

#include <cstddef>
#include <vector>

namespace ffglex {

// What a uniform holds, as the GLSL declares it.
enum class UniformType { Float, Vec2, Vec3, Vec4, Int };

// The type GL reports for a uniform the GLSL declares so.
constexpr GLenum GLType(UniformType type) {
    switch (type) {
    case UniformType::Float:
        return GL_FLOAT;
    case UniformType::Vec2:
        return GL_FLOAT_VEC2;
    case UniformType::Vec3:
        return GL_FLOAT_VEC3;
    case UniformType::Vec4:
        return GL_FLOAT_VEC4;
    case UniformType::Int:
        return GL_INT;
    }
    return GL_NONE;
}

// Optional: a program may lack it without a report, where a variant's optimiser drops what
// its switches leave unread.
struct SamplerUnit {
    const char* name;
    GLuint unit;
    bool optional = false;
};

struct UniformName {
    const char* name;
    UniformType type = UniformType::Float;
    bool optional = false;
};

// The base of a pass's inputs; each Sampler member adds itself in declaration order. Static data:
// members point at the struct they belong to, so it is never copied.
class ProgramInputs {
public:
    ProgramInputs() = default;
    ProgramInputs(const ProgramInputs&) = delete;
    ProgramInputs& operator=(const ProgramInputs&) = delete;

    std::vector<SamplerUnit> samplers;
};

class ProgramUniforms;

// What every uniform member is: its place in the struct it belongs to.
struct UniformMember {
    const ProgramUniforms* owner;
    size_t index; // in owner->uniforms, and in the locations the cache keeps
};

// The base of a pass's uniforms; each Uniform member adds itself in declaration order.
class ProgramUniforms {
public:
    ProgramUniforms() = default;
    ProgramUniforms(const ProgramUniforms&) = delete;
    ProgramUniforms& operator=(const ProgramUniforms&) = delete;

    // Marks members optional after the fact, for a struct shared by programs that read
    // different subsets of it.
    template <class... Members> void Optional(const Members&... members) {
        (static_cast<void>(uniforms[members.index].optional = true), ...);
    }

    std::vector<UniformName> uniforms;
};

class Sampler {
public:
    Sampler(ProgramInputs* inputs, const char* name, GLuint unit, bool optional = false)
        : owner(inputs), unit(unit), name(name) {
        inputs->samplers.push_back({name, unit, optional});
    }

    const ProgramInputs* owner;
    GLuint unit;
    const char* name;
};

template <UniformType T> class Uniform : public UniformMember {
public:
    Uniform(ProgramUniforms* uniforms, const char* name, bool optional = false)
        : UniformMember{uniforms, uniforms->uniforms.size()} {
        uniforms->uniforms.push_back({name, T, optional});
    }
};

using FloatUniform = Uniform<UniformType::Float>;
using Vec2Uniform = Uniform<UniformType::Vec2>;
using Vec3Uniform = Uniform<UniformType::Vec3>;
using Vec4Uniform = Uniform<UniformType::Vec4>;
using IntUniform = Uniform<UniformType::Int>;

// A `std140` uniform block: the C++ record of `size` bytes mirrors the GLSL block member for
// member, and a UniformBuffer of it is bound on `binding` for the program's draws.
struct UniformBlock {
    const char* name;
    GLuint binding;
    size_t size;
    bool optional = false;
};

// A program's inputs, uniforms and uniform block; each may be absent.
struct ProgramTable {
    const ProgramInputs* inputs = nullptr;
    const ProgramUniforms* uniforms = nullptr;
    const UniformBlock* block = nullptr;
};

} // namespace ffglex
