/*
 * Samples the source at uv, so source and target sizes may differ.
 */
#include "framework/shaders/PassShaders.h"

namespace fx {

const char kCopyFS[] = R"GLSL(uniform sampler2D src;

void main()
{
    fragColor = texture(src, uv);
}
)GLSL";

} // namespace fx
