#include "debris/DebrisBinShader.h"

namespace fx::debris {

// One texel per screen tile: which pieces the render pass can draw anything of in the tile.
// Bit b of channel w stands for piece 24 w + b (a 32-bit float holds 24 bits exactly). A piece
// is kept when its reach R, computed as the render pass computes it, touches the tile with a
// margin for rounding, or when the tile meets the bottom band where pieces near the floor cast
// their contact shadow; pieces that are not alive are dropped. The tests on the comparisons are
// written so that a non-finite state keeps the piece, as the full walk would.
const char kDebrisBinFS[] = R"GLSL(
out vec4 fragColor;

uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float lastDt;
uniform float aspect;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform vec2 binTiles;

const float DCAM = 2.0;
const float kMargin = 1e-3;

void main()
{
    vec2 tile = floor(gl_FragCoord.xy);
    vec2 lo = tile / binTiles;
    vec2 hi = (tile + 1.0) / binTiles;
    vec2 loP = vec2(lo.x * aspect, lo.y);
    vec2 hiP = vec2(hi.x * aspect, hi.y);
    vec2 C = vec2(aspect * 0.5, 0.5);
    vec4 bins = vec4(0.0);
    for (int i = 0; i < kPieces; ++i) {
        vec4 st0 = pieceState(s0Tex, i);
        vec2 pos = st0.rg;
        vec2 vel = st0.ba;
        float size = pieceState(s2Tex, i).r;
        float z = pieceState(s3Tex, i).r;
        float life = pieceState(s1Tex, i).r;

        float persp = DCAM / max(DCAM + z, 0.35);
        vec2 cp = C + (vec2(pos.x * aspect, pos.y) - C) * persp;
        vec2 vP = vec2(vel.x * aspect, vel.y) * persp;
        float s = length(vP);
        float s0 = size * persp;
        float R = s0 * (1.0 + mStretch * s * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 +
                  s * lastDt * 1.5;

        bool shadow = pos.y - 0.03 < 0.2 && lo.y < 0.08 && life >= 0.001;
        float outside = length(max(max(loP - cp, cp - hiP), vec2(0.0)));
        if (!shadow && (life <= 0.0 || outside > R + kMargin))
            continue;
        int word = i / 24;
        bins[word] += exp2(float(i - 24 * word));
    }
    fragColor = bins;
}
)GLSL";

} // namespace fx::debris
