#include "debris/DebrisLiveShader.h"

namespace fx::debris {

// Four fragments (4 x 1), one per bin word: texel w holds in its red channel the pieces
// 24 w .. 24 w + 23 that are alive, bit b for piece 24 w + b, as the bins hold them. The bin
// program walks these bits instead of every slot, so its cost follows the pieces alive. A piece
// counts as alive unless its life is at most 0, so a non-finite life stays in, as in the bins.
const char kDebrisLiveFS[] = R"GLSL(
out vec4 fragColor;

uniform sampler2D s1Tex;

void main()
{
    int word = int(gl_FragCoord.x);
    float bits = 0.0;
    for (int b = 0; b < 24; ++b)
        if (!(pieceState(s1Tex, 24 * word + b).r <= 0.0))
            bits += exp2(float(b));
    fragColor = vec4(bits, 0.0, 0.0, 0.0);
}
)GLSL";

} // namespace fx::debris
