#include "debris/DebrisCommonGlsl.h"

namespace fx::debris {

// State texel column i holds piece i in each of the four 96 x 1 state textures; pieces are read
// only by exact fetches.
const char kDebrisCommonGlsl[] = R"GLSL(
const int kPieces = 96;

// Every random choice of the debris system: a value in 0..1 from two numbers.
float h21(vec2 p)
{
    vec2 q = fract(p * vec2(123.34, 456.21));
    q += dot(q, q + 45.32);
    return fract(q.x * q.y);
}
float h21(float a, float b) { return h21(vec2(a, b)); }

vec4 pieceState(sampler2D stateTex, int i) { return texelFetch(stateTex, ivec2(i, 0), 0); }
)GLSL";

} // namespace fx::debris
