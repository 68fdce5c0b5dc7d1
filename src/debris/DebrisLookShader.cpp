#include "debris/DebrisLookShader.h"

namespace fx::debris {

// One fragment per table texel (96 x kLookRows): texel (i, r) is row r of piece i's look. Only
// the pieces the bins can hold are read, and the bins hold only pieces alive (DebrisBinShader):
// the look of the others is left out, so the table costs what the pieces alive cost.
const char kDebrisLookFS[] = R"GLSL(
out vec4 fragColor;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 st1 = pieceState(s1Tex, texel.x);
    if (st1.r <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }
    fragColor = lookRow(lookPiece(texel.x, pieceState(s0Tex, texel.x), st1,
                                  pieceState(s2Tex, texel.x), pieceState(s3Tex, texel.x)),
                        texel.y);
}
)GLSL";

} // namespace fx::debris
