/*
 * Assembles the shader sources of the fixed passes. FixedPass puts the shared GLSL prelude in
 * front of a pass body, and PassSources joins that fragment text with the pass-through vertex
 * shader, a label and a program table. Bodies read the input through fxInputAt, directly or by
 * fxInputTap: with 1920 visible texels in a texture 2048 wide, p.x = 1 lands on texel position
 * 1920 and is held at 1919.5, the centre of the last visible texel.
 */
#include "gpu/PassPrelude.h"

#include <utility>
#include <vector>

namespace fx {

namespace {
// What every fixed pass begins with: the version, the pass-through vertex shader's varying,
// the output and the helpers the passes share.
const char kPassPrelude[] = R"GLSL(#version 410 core
in vec2 uv;
layout(location = 0) out vec4 fragColor;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 fxStraight(vec4 c) { return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0); }

// The input at picture coordinate p (0 .. 1 over the visible picture). Reads stay half an input
// texel inside the visible picture so bilinear filtering never blends in the unused part of a
// larger texture.
vec4 fxInputAt(sampler2D tex, vec2 p, vec2 maxUV)
{
    vec2 halfTexel = 0.5 / vec2(textureSize(tex, 0));
    vec2 hi = max(maxUV - halfTexel, halfTexel);
    return texture(tex, clamp(clamp(p, 0.0, 1.0) * maxUV, halfTexel, hi));
}

// Tap i of four, a quarter field texel around p, read from the input.
vec4 fxInputTap(sampler2D tex, vec2 p, vec2 fieldTexel, vec2 maxUV, int i)
{
    vec2 o = fieldTexel * 0.25;
    vec2 taps[4] = vec2[4](vec2(-o.x, -o.y), vec2(o.x, -o.y), vec2(-o.x, o.y), vec2(o.x, o.y));
    return fxInputAt(tex, p + taps[i], maxUV);
}

// What a pass writes into a target it reads again next frame. A component that is not finite
// would stay in the history for good, so it is written as 0; a finite value beyond the half
// float range would turn infinite in a 16-bit target, so it is held at the largest one.
// Told by the exponent bits, which no float optimisation of the compiler can assume away.
vec4 fxFinite(vec4 c)
{
    bvec4 bad = equal(floatBitsToUint(c) & uvec4(0x7F800000u), uvec4(0x7F800000u));
    return clamp(mix(c, vec4(0.0), bad), -65504.0, 65504.0);
}

// The share of the new value a stabiliser takes: newShare, and more where the value changed
// by more than lo, all of it from hi.
float fxStabiliseShare(float newShare, float change, float lo, float hi)
{
    return clamp(newShare + smoothstep(lo, hi, change), 0.0, 1.0);
}
vec4 fxStabiliseShare(float newShare, vec4 change, float lo, float hi)
{
    return clamp(newShare + smoothstep(lo, hi, change), 0.0, 1.0);
}

)GLSL";
} // namespace

ffglex::ShaderSource FixedPass(const std::string& body) {
    // The prelude has to come first: GLSL accepts #version only ahead of other code, and the body
    // uses names the prelude declares. A body therefore brings no #version, uv or fragColor of its
    // own.
    return std::vector<ffglex::ShaderPart>{{"prelude", kPassPrelude}, {"body", body}};
}

ffglex::ProgramSources PassSources(std::string label, ffglex::ShaderSource fragment,
                                   const ffglex::ProgramTable& table) {
    // Only the table's address goes into the sources, so the table must outlive them; a temporary
    // would leave the pointer dangling.
    return {kPassThroughVertex, std::string(), std::move(fragment), {}, std::move(label), &table};
}

} // namespace fx
