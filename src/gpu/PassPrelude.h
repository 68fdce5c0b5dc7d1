#pragma once
// What every fixed pass is built from: the pass-through vertex shader, whose varying `uv` runs
// 0..1 over the target, and the prelude each fragment body compiles after.
#include "sdk/ffglex/ProgramCache.h"

#include <string>

namespace fx {

// The parts "prelude" (version, `uv`, `fragColor`, luma, fxStraight, fxInputTap,
// fxStabiliseShare) and "body".
ffglex::ShaderSource FixedPass(const std::string& body);

extern const char kPassThroughVertex[];

// A pass's program: the pass-through vertex shader with the fragment text, named by label.
ffglex::ProgramSources PassSources(std::string label, ffglex::ShaderSource fragment,
                                   const ffglex::ProgramTable& table);

} // namespace fx
