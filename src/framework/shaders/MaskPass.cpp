#include "framework/shaders/PassShaders.h"

namespace fx {

// Four sub-texel taps per field texel. Tap positions are kept half an input texel inside the
// visible picture so bilinear filtering never blends in the unused part of a larger texture.
const char kMaskFS[] = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

float lum(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main()
{
    vec2 o = fieldTexel * 0.25;
    int mode = int(maskMode + 0.5);
    vec2 halfTexel = 0.5 / vec2(textureSize(inputTexture, 0));
    vec2 lo = halfTexel;
    vec2 hi = max(maxUV - halfTexel, lo);
    vec2 taps[4] = vec2[4](vec2(-o.x, -o.y), vec2(o.x, -o.y), vec2(-o.x, o.y), vec2(o.x, o.y));
    float m = 0.0;
    float l = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec2 t = clamp(clamp(uv + taps[i], 0.0, 1.0) * maxUV, lo, hi);
        vec4 c = texture(inputTexture, t);
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
        float y = lum(s);
        float mm;
        if (mode == 2)
            mm = 1.0;
        else if (mode == 1)
            mm = c.a >= 1e-4 ? smoothstep(lumaKey - 0.04, lumaKey + 0.04, y) : 0.0;
        else
            mm = c.a;
        m += mm;
        l += y * c.a;
    }
    fragColor = vec4(m * 0.25, 0.0, 0.0, l * 0.25);
}
)GLSL";

} // namespace fx
