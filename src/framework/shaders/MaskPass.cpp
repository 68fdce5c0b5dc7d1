#include "framework/shaders/PassShaders.h"

namespace fx {

// Four sub-texel taps per field texel.
const char kMaskFS[] = R"GLSL(uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

void main()
{
    int mode = int(maskMode + 0.5);
    float m = 0.0;
    float l = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec4 c = fxInputTap(inputTexture, uv, fieldTexel, maxUV, i);
        float y = luma(fxStraight(c));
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
