#include "effects/NegalumeShader.h"
namespace fx {
const char kNegalumeShader[] = "void main() { fragColor = texture(inputTexture, i_uv); }\n";
}
