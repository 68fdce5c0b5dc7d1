#include "framework/shaders/PassShaders.h"

namespace fx {

const char kCopyFS[] = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;

void main()
{
    fragColor = texture(src, uv);
}
)GLSL";

} // namespace fx
