#include "framework/shaders/PassShaders.h"

namespace fx {

const char kInputTexelsDefine[] = "#define FX_INPUT_TEXELS 1\n";

// Only alpha is smoothed; colour comes from this frame where it is visible and from the
// previous frame where the alpha has just vanished, so a fading edge keeps its colour.
// The target holds the host's picture alone: without FX_INPUT_TEXELS it samples the visible
// share of the host's texture (maxUV); with it the picture has the target's size in the
// texture's lower-left, and each texel is fetched. The previous frame has the target's size, so
// its reads fetch too.
// Attachment 1, drawn while the reveal trail runs: 1 where this pixel changed by at least
// changeThreshold since the previous frame, measured on both frames as the 8-bit target stores
// them, so the trail counts a neighbourhood's changes with one fetch per neighbour.
const char kInputStabiliseFS[] = R"GLSL(uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform float newShare;
uniform float warm;
uniform float changeThreshold;

layout(location = 1) out vec4 fragChanged;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
#ifdef FX_INPUT_TEXELS
    vec4 c = texelFetch(inputTexture, texel, 0);
#else
    vec4 c = fxInputAt(inputTexture, uv, maxUV);
#endif
    vec4 p = texelFetch(prevTex, texel, 0);
    float k = fxStabiliseShare(newShare, abs(c.a - p.a), 0.1, 0.45);
    float as = warm > 0.5 ? mix(p.a, c.a, k) : c.a;
    vec3 rgb = vec3(0.0);
    if (c.a > 0.02)
        rgb = c.rgb / c.a;
    else if (p.a > 0.001)
        rgb = p.rgb / p.a;
    fragColor = fxFinite(vec4(rgb * as, as));

    vec4 stored = round(clamp(fragColor, 0.0, 1.0) * 255.0) / 255.0;
    float change = max(abs(luma(stored.rgb) - luma(p.rgb)), abs(stored.a - p.a) * 0.8);
    fragChanged = vec4(change >= changeThreshold ? 1.0 : 0.0);
}
)GLSL";

} // namespace fx
