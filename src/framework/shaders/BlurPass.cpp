#include "framework/shaders/PassShaders.h"

namespace fx {

// Horizontal pass: r blurred into g (small) and b (large). Vertical pass: g and b blurred on.
const char kBlurFS[] = R"GLSL(uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;

void main()
{
    vec4 c = texture(src, uv);
    bool horizontal = passIndex < 0.5;
    // The large kernel's taps at 0 and one step either side fall on small-kernel taps.
    vec4 near[9];
    for (int i = -4; i <= 4; ++i)
        near[i + 4] = texture(src, uv + dir * float(i));
    float small = 0.0;
    float smallW = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / 8.0);
        vec4 s = near[i + 4];
        small += w * (horizontal ? s.r : s.g);
        smallW += w;
    }
    float large = 0.0;
    float largeW = 0.0;
    for (int i = -7; i <= 7; ++i) {
        float w = exp(-float(i * i) / 32.0);
        vec4 s = abs(i) <= 1 ? near[3 * i + 4] : texture(src, uv + dir * float(i) * 3.0);
        large += w * (horizontal ? s.r : s.b);
        largeW += w;
    }
    fragColor = vec4(c.r, small / smallW, large / largeW, c.a);
}
)GLSL";

} // namespace fx
