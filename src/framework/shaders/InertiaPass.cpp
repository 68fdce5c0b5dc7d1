#include "framework/shaders/PassShaders.h"

namespace fx {

// Nine golden-angle taps reaching 0.04 of the frame height, aspect-corrected.
const char kInertiaFS[] = R"GLSL(uniform sampler2D displacementTex;
uniform float aspectYX;

void main()
{
    vec2 sum = vec2(0.0);
    float total = 0.0;
    for (int k = 0; k < 9; ++k) {
        float an = 2.39996 * float(k);
        float rr = k == 0 ? 0.0 : 0.04 * sqrt(float(k) / 8.0);
        vec2 o = vec2(cos(an) * rr * aspectYX, sin(an) * rr);
        float w = k == 0 ? 2.0 : 1.0;
        sum += texture(displacementTex, clamp(uv + o, 0.0, 1.0)).rg * w;
        total += w;
    }
    fragColor = vec4(sum / total, 0.0, 1.0);
}
)GLSL";

} // namespace fx
