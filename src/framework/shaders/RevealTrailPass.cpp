#include "framework/shaders/PassShaders.h"

namespace fx {

// A pixel counts as moving once at least three of its nine neighbours changed, fully from
// five, so single noisy pixels never reveal the effect.
// The target has the size of the three textures, so every read lands on a texel centre: the
// reads fetch that texel (clamped to the edge as the filter would be) instead of filtering.
const char kRevealTrailFS[] = R"GLSL(uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform float changeThreshold;
uniform float decay;
uniform float warm;

ivec2 fxTexelAt(ivec2 p, ivec2 offset)
{
    return clamp(p + offset, ivec2(0), textureSize(curTex, 0) - 1);
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    float n = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            ivec2 q = fxTexelAt(p, ivec2(i, j));
            vec4 c = texelFetch(curTex, q, 0);
            vec4 pv = texelFetch(prevTex, q, 0);
            float change = max(abs(luma(c.rgb) - luma(pv.rgb)), abs(c.a - pv.a) * 0.8);
            n += change >= changeThreshold ? 1.0 : 0.0;
        }
    }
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
