#include "framework/shaders/PassShaders.h"

namespace fx {

// Takes the share newShare of the new value each frame, and more of any channel that changed a
// lot, so flicker at the edges is held while real movement passes.
const char kFieldStabiliseFS[] = R"GLSL(uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float newShare;
uniform float warm;

void main()
{
    vec4 c = texture(curTex, uv);
    vec4 p = texture(prevTex, uv);
    vec4 k = fxStabiliseShare(newShare, abs(c - p), 0.06, 0.35);
    fragColor = fxFinite(warm > 0.5 ? mix(p, c, k) : c);
}
)GLSL";

} // namespace fx
