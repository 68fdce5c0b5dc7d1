#include "debris/DebrisAtlasShader.h"

namespace fx::debris {

// The atlas is 12 x 8 tiles of 32 x 32 texels; tile i (column i mod 12, row i div 12 from the
// bottom left) holds the square of the effect output, 2 x size frame heights across, around
// piece i's birth place. Only tiles of pieces born this frame are captured again.
const char kDebrisAtlasFS[] = R"GLSL(
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
uniform float aspect;

const vec2 kTiles = vec2(12.0, 8.0);

void main()
{
    vec2 g = uv * kTiles;
    ivec2 tile = ivec2(g);
    int i = tile.y * 12 + tile.x;
    vec4 s2 = pieceState(s2Tex, i);
    if (s2.b < 0.5) {
        fragColor = texture(prevAtlas, uv);
        return;
    }
    // In the birth frame the position is still the birth place.
    vec2 l = fract(g) * 2.0 - 1.0;
    vec2 c = pieceState(s0Tex, i).rg;
    float size = s2.r;
    fragColor = texture(fxTex, c + vec2(l.x * size / aspect, l.y * size));
}
)GLSL";

} // namespace fx::debris
