#include "framework/shaders/PassShaders.h"

namespace fx {

// A pixel counts as moving once at least three of its nine neighbours changed, fully from
// five, so single noisy pixels never reveal the effect.
const char kRevealTrailFS[] = R"GLSL(uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float changeThreshold;
uniform float decay;
uniform float warm;

void main()
{
    float n = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * texel;
            vec4 c = texture(curTex, q);
            vec4 p = texture(prevTex, q);
            float change = max(abs(luma(c.rgb) - luma(p.rgb)), abs(c.a - p.a) * 0.8);
            n += change >= changeThreshold ? 1.0 : 0.0;
        }
    }
    float raw = smoothstep(2.5, 5.0, n) * warm;
    float hb = 0.5 * texture(histTex, uv).r +
               0.125 * (texture(histTex, uv + vec2(2.0 * texel.x, 0.0)).r +
                        texture(histTex, uv - vec2(2.0 * texel.x, 0.0)).r +
                        texture(histTex, uv + vec2(0.0, 2.0 * texel.y)).r +
                        texture(histTex, uv - vec2(0.0, 2.0 * texel.y)).r);
    float h = max(raw, hb * decay);
    fragColor = fxFinite(vec4(h, raw, 0.0, 1.0));
}
)GLSL";

} // namespace fx
