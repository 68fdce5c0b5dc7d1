#include "framework/shaders/PassShaders.h"

namespace fx {

// A pixel counts as moving once at least three of its nine neighbours changed, fully from
// five, so single noisy pixels never reveal the effect. Which pixels changed comes from the
// stabiliser (changedTex, 0 or 1 per pixel).
// The target has the size of both textures, so every read lands on a texel centre: the reads
// fetch that texel (clamped to the edge as the filter would be) instead of filtering.
const char kRevealTrailFS[] = R"GLSL(uniform sampler2D changedTex;
uniform sampler2D histTex;
uniform float decay;
uniform float warm;

ivec2 fxTexelAt(ivec2 p, ivec2 offset)
{
    return clamp(p + offset, ivec2(0), textureSize(changedTex, 0) - 1);
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    float n = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            n += texelFetch(changedTex, fxTexelAt(p, ivec2(i, j)), 0).r;
    float raw = smoothstep(2.5, 5.0, n) * warm;
    float hb = 0.5 * texelFetch(histTex, p, 0).r +
               0.125 * (texelFetch(histTex, fxTexelAt(p, ivec2(2, 0)), 0).r +
                        texelFetch(histTex, fxTexelAt(p, ivec2(-2, 0)), 0).r +
                        texelFetch(histTex, fxTexelAt(p, ivec2(0, 2)), 0).r +
                        texelFetch(histTex, fxTexelAt(p, ivec2(0, -2)), 0).r);
    float h = max(raw, hb * decay);
    fragColor = fxFinite(vec4(h, raw, 0.0, 1.0));
}
)GLSL";

} // namespace fx
