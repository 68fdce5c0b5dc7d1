#include "framework/shaders/VariantMains.h"

namespace fx {

const char kPreHeader[] = "#define FX_PRE 1\n"
                          "vec2 fxUV;\n"
                          "vec2 fxUV0;\n"
                          "uniform sampler2D revealField;\n";

const char kStateHeader[] = "#define FX_STATE 1\n"
                            "vec2 fxUV;\n"
                            "vec2 fxUV0;\n"
                            "uniform sampler2D revealField;\n";

// Clamped so a runaway value stays finite in the float targets; state is never negative. The
// state pass reads its target again every frame, so a component that is not finite (told by
// its exponent bits, which no float optimisation can assume away) is written as 0.
const char kPreMain[] =
    "void main() { fragColor = clamp(fxPre(i_uv / maxUV), -65000.0, 65000.0); }\n";

const char kStateMain[] =
    "void main() { vec4 s = fxState(i_uv / maxUV); fragColor = clamp(mix(s, vec4(0.0), "
    "equal(floatBitsToUint(s) & uvec4(0x7F800000u), uvec4(0x7F800000u))), 0.0, 65000.0); }\n";

} // namespace fx
