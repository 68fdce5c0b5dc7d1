/*
 * Passes maxUV along because the picture may fill only part of its texture.
 */
#include "framework/shaders/PassShaders.h"

namespace fx {

const char kEchoCopyFS[] = R"GLSL(uniform sampler2D inputTexture;
uniform vec2 maxUV;

void main()
{
    fragColor = fxInputAt(inputTexture, uv, maxUV);
}
)GLSL";

} // namespace fx
