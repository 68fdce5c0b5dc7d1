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

// Clamped so a runaway value stays finite in the float targets; state is never negative.
const char kPreMain[] =
    "void main() { fragColor = clamp(fxPre(i_uv / maxUV), -65000.0, 65000.0); }\n";

const char kStateMain[] =
    "void main() { fragColor = clamp(fxState(i_uv / maxUV), 0.0, 65000.0); }\n";

} // namespace fx
