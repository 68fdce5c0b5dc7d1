#include "debris/DebrisLookShader.h"

namespace fx::debris {

// One fragment per table texel (96 x kLookRows): texel (i, r) is row r of piece i's look.
const char kDebrisLookFS[] = R"GLSL(
out vec4 fragColor;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    fragColor = lookRow(lookPiece(texel.x), texel.y);
}
)GLSL";

} // namespace fx::debris
