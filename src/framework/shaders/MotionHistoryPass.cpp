#include "framework/shaders/PassShaders.h"

namespace fx {

// The history spreads a little into its neighbours and fades, and never sticks. Reads the
// input with the mask pass's four taps.
const char kMotionHistoryFS[] = R"GLSL(uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

void main()
{
    float Lc = 0.0;
    for (int i = 0; i < 4; ++i)
        Lc += luma(fxInputTap(inputTexture, uv, fieldTexel, maxUV, i).rgb);
    Lc *= 0.25;
    vec4 p = texture(prevTex, uv);
    float threshold = mix(0.14, 0.012, sens);
    float raw = smoothstep(threshold, threshold * 2.5 + 0.02, abs(Lc - p.b)) * warm;
    float nb = 0.25 * (texture(prevTex, uv + vec2(fieldTexel.x, 0.0)).r +
                       texture(prevTex, uv - vec2(fieldTexel.x, 0.0)).r +
                       texture(prevTex, uv + vec2(0.0, fieldTexel.y)).r +
                       texture(prevTex, uv - vec2(0.0, fieldTexel.y)).r);
    float hist = max(raw, mix(p.r, nb, 0.5) * decay);
    fragColor = fxFinite(vec4(hist, raw, Lc, 1.0));
}
)GLSL";

} // namespace fx
