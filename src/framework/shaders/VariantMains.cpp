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

// Clamped so a runaway value stays finite in the float targets; state is never negative, and
// a state component that is not a number, which the state pass would read again every frame,
// is written as 0.
const char kPreMain[] =
    "void main() { fragColor = clamp(fxPre(i_uv / maxUV), -65000.0, 65000.0); }\n";

const char kStateMain[] = "void main() {\n"
                          "    vec4 s = fxState(i_uv / maxUV);\n"
                          "    fragColor = clamp(mix(s, vec4(0.0), isnan(s)), 0.0, 65000.0);\n"
                          "}\n";

} // namespace fx
