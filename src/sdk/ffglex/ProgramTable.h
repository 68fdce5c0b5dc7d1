#pragma once
// What a pass reads of its program, written once as static data beside the pass: its samplers
// with their texture units and the uniforms it sets. The program cache resolves the table once
// after linking, points the samplers at their units and keeps the locations with the program.
#include "sdk/ffglex/GL.h"

#include <vector>

namespace ffglex {

// Optional: a program may lack it without a report, where a variant's optimiser drops what
// its switches leave unread.
struct SamplerUnit {
    const char* name;
    GLuint unit;
    bool optional = false;
};

struct UniformName {
    const char* name;
    bool optional = false;
};

struct ProgramTable {
    std::vector<SamplerUnit> samplers;
    std::vector<UniformName> uniforms;
};

} // namespace ffglex
