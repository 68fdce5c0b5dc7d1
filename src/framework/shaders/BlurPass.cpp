#include "framework/shaders/PassShaders.h"

namespace fx {

// Horizontal pass: r blurred into a small and a large blur, written (large, small, r, a).
// Vertical pass: those blurred on, written in the mask field's order (r, small, large, a).
// Every large-kernel tap then reads one channel, r, in both passes, and each pass's branch
// reads only what it blurs: few values are live, so the compiler schedules the reads
// together. Source and target have the field size, so every tap lands on a texel centre: the
// taps fetch that texel (clamped to the edge as the filter would be) instead of filtering.
const char kBlurFS[] = R"GLSL(uniform sampler2D src;
uniform float passIndex;

vec4 fxTap(ivec2 p, ivec2 axis, int i)
{
    return texelFetch(src, clamp(p + axis * i, ivec2(0), textureSize(src, 0) - 1), 0);
}

// The small blur of channel smallChannel and the large blur of r along axis. The large
// kernel's taps at 0 and one step either side fall on small-kernel taps.
vec2 fxBlurAlong(ivec2 p, ivec2 axis, int smallChannel)
{
    vec2 near[9];
    for (int i = -4; i <= 4; ++i) {
        vec4 t = fxTap(p, axis, i);
        near[i + 4] = vec2(t[smallChannel], t.r);
    }
    float small = 0.0;
    float smallW = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / 8.0);
        small += w * near[i + 4].x;
        smallW += w;
    }
    float large = 0.0;
    float largeW = 0.0;
    for (int i = -7; i <= 7; ++i) {
        float w = exp(-float(i * i) / 32.0);
        large += w * (abs(i) <= 1 ? near[3 * i + 4].y : fxTap(p, axis, 3 * i).r);
        largeW += w;
    }
    return vec2(small / smallW, large / largeW);
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = fxTap(p, ivec2(0), 0);
    if (passIndex < 0.5) {
        vec2 blurred = fxBlurAlong(p, ivec2(1, 0), 0);
        fragColor = vec4(blurred.y, blurred.x, c.r, c.a);
    } else {
        vec2 blurred = fxBlurAlong(p, ivec2(0, 1), 1);
        fragColor = vec4(c.b, blurred, c.a);
    }
}
)GLSL";

} // namespace fx
