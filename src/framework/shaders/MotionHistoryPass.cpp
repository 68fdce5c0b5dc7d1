#include "framework/shaders/PassShaders.h"

namespace fx {

// The history spreads a little into its neighbours and fades, and never sticks. Taps stay half
// an input texel inside the picture, as in the mask pass.
const char kMotionHistoryFS[] = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

float lum(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main()
{
    vec2 o = fieldTexel * 0.25;
    vec2 halfTexel = 0.5 / vec2(textureSize(inputTexture, 0));
    vec2 hi = max(maxUV - halfTexel, halfTexel);
    vec2 taps[4] = vec2[4](vec2(-o.x, -o.y), vec2(o.x, -o.y), vec2(-o.x, o.y), vec2(o.x, o.y));
    float Lc = 0.0;
    for (int i = 0; i < 4; ++i)
        Lc += lum(texture(inputTexture, clamp(clamp(uv + taps[i], 0.0, 1.0) * maxUV, halfTexel, hi)).rgb);
    Lc *= 0.25;
    vec4 p = texture(prevTex, uv);
    float thr = mix(0.14, 0.012, sens);
    float raw = smoothstep(thr, thr * 2.5 + 0.02, abs(Lc - p.b)) * warm;
    float nb = 0.25 * (texture(prevTex, uv + vec2(fieldTexel.x, 0.0)).r +
                       texture(prevTex, uv - vec2(fieldTexel.x, 0.0)).r +
                       texture(prevTex, uv + vec2(0.0, fieldTexel.y)).r +
                       texture(prevTex, uv - vec2(0.0, fieldTexel.y)).r);
    float hist = max(raw, mix(p.r, nb, 0.5) * decay);
    fragColor = vec4(hist, raw, Lc, 1.0);
}
)GLSL";

} // namespace fx
