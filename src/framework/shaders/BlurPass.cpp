#include "framework/shaders/PassShaders.h"

namespace fx {

// Horizontal pass: r blurred into g (small) and b (large). Vertical pass: g and b blurred on.
// Source and target have the field size, so every tap lands on a texel centre: the taps fetch
// that texel (clamped to the edge as the filter would be) instead of filtering.
const char kBlurFS[] = R"GLSL(uniform sampler2D src;
uniform float passIndex;

vec4 fxTap(ivec2 p, ivec2 axis, int i)
{
    return texelFetch(src, clamp(p + axis * i, ivec2(0), textureSize(src, 0) - 1), 0);
}

void main()
{
    bool horizontal = passIndex < 0.5;
    ivec2 axis = horizontal ? ivec2(1, 0) : ivec2(0, 1);
    ivec2 p = ivec2(gl_FragCoord.xy);
    // The large kernel's taps at 0 and one step either side fall on small-kernel taps.
    vec4 near[9];
    for (int i = -4; i <= 4; ++i)
        near[i + 4] = fxTap(p, axis, i);
    vec4 c = near[4];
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
        vec4 s = abs(i) <= 1 ? near[3 * i + 4] : fxTap(p, axis, 3 * i);
        large += w * (horizontal ? s.r : s.b);
        largeW += w;
    }
    fragColor = vec4(c.r, small / smallW, large / largeW, c.a);
}
)GLSL";

} // namespace fx
