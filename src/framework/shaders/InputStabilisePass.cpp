#include "framework/shaders/PassShaders.h"

namespace fx {

// Only alpha is smoothed; colour comes from this frame where it is visible and from the
// previous frame where the alpha has just vanished, so a fading edge keeps its colour.
const char kInputStabiliseFS[] = R"GLSL(uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float newShare;
uniform float warm;

void main()
{
    vec4 c = texture(inputTexture, uv);
    vec4 p = texture(prevTex, uv);
    float k = fxStabiliseShare(newShare, abs(c.a - p.a), 0.1, 0.45);
    float as = warm > 0.5 ? mix(p.a, c.a, k) : c.a;
    vec3 rgb = vec3(0.0);
    if (c.a > 0.02)
        rgb = c.rgb / c.a;
    else if (p.a > 0.001)
        rgb = p.rgb / p.a;
    fragColor = fxFinite(vec4(rgb * as, as));
}
)GLSL";

} // namespace fx
