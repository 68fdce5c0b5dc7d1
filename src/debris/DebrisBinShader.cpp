#include "debris/DebrisBinShader.h"

namespace fx::debris {

// One texel per screen tile: which pieces the render pass can draw anything of in the tile.
// Bit b of channel w stands for piece 24 w + b (a 32-bit float holds 24 bits exactly). A piece
// is kept when the render pass may draw some of it in the tile: its reach R, computed as the
// render pass computes it, touches the tile, and so does the region its shape can cover, where
// the shape is known to be smaller than R; or it casts its contact shadow into the tile. Pieces
// that are not alive are dropped: the loop walks the live pieces of liveTex (DebrisLiveShader)
// in index order, so a tile costs what the pieces alive cost. Every bound carries a margin for
// rounding, and the tests are written so that a non-finite value keeps the piece, as the full
// walk would.
const char kDebrisBinFS[] = R"GLSL(
out vec4 fragColor;

uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
// Texel w: bit b of red stands for piece 24 w + b, set while it is alive.
uniform sampler2D liveTex;
uniform float lastDt;
uniform float aspect;
// Tiles across and up the output; the last column and row may be partly outside it.
uniform vec2 binTiles;

const float kMargin = 1e-3;
const float kSlack = 1.001;
// Below exp(-88) x 0.5 the contact shadow adds less than 1e-38 to an alpha: nothing, once
// rounded to the output's precision, as llvmpipe's exp never gives exactly 0.
const float kShadowExponent = 88.0;
// A spark's coverage outside its streak and its end-of-life blob is at most 0.0004 from each,
// under the 0.001 below which the render pass skips a piece: the streak's coverage falls below
// 0.0004 |twinkle| where 6 q.y^2 > log(|twinkle| / 0.0004), and the blob's 0.35 x 0.85
// exp(-1.6 |lf|^2) falls below 0.0004 where |lf|^2 > log(0.2975 / 0.0004) / 1.6.
const float kStreakCoverage = 0.0004;
const float kBlobRadius = 2.0331;

// Distance from point p to the box [lo, hi]; 0 inside.
float boxDistance(vec2 p, vec2 lo, vec2 hi) { return length(max(max(lo - p, p - hi), vec2(0.0))); }

// False only when the rectangle with centre c, unit axes u and v and half-lengths a and b
// surely misses the box with centre tc and half-size th (separating axis test).
bool rectangleMeetsBox(vec2 c, vec2 u, vec2 v, float a, float b, vec2 tc, vec2 th)
{
    vec2 dc = tc - c;
    vec2 extent = a * abs(u) + b * abs(v);
    if (abs(dc.x) > (th.x + extent.x) * kSlack + kMargin ||
        abs(dc.y) > (th.y + extent.y) * kSlack + kMargin)
        return false;
    if (abs(dot(dc, u)) > (a + dot(th, abs(u))) * kSlack + kMargin ||
        abs(dot(dc, v)) > (b + dot(th, abs(v))) * kSlack + kMargin)
        return false;
    return true;
}

void main()
{
    vec2 tile = floor(gl_FragCoord.xy);
    vec2 lo = tile / binTiles;
    vec2 hi = (tile + 1.0) / binTiles;
    vec2 loP = vec2(lo.x * aspect, lo.y);
    vec2 hiP = vec2(hi.x * aspect, hi.y);
    vec2 tileCentre = (loP + hiP) * 0.5;
    vec2 tileHalf = (hiP - loP) * 0.5;
    bool inShadowBand = lo.y < 0.08;
    // The tile's nearest height to the shadow's line at 0.03.
    float shadowDy = max(max(lo.y - 0.03, 0.03 - hi.y), 0.0) * 5.0;
    float twinkleMax = 1.0 + 0.6 * abs(mTwinkle);
    float streakWidth = sqrt(max(log(twinkleMax / kStreakCoverage), 0.0) / 6.0);
    float flutterMax = abs(mFlutA / max(mFlutW, 1e-3));
    vec4 bins = vec4(0.0);
    uvec4 live = uvec4(texelFetch(liveTex, ivec2(0, 0), 0).r, texelFetch(liveTex, ivec2(1, 0), 0).r,
                       texelFetch(liveTex, ivec2(2, 0), 0).r, texelFetch(liveTex, ivec2(3, 0), 0).r);
    // The same set at every tile: the loop runs as often as pieces are alive.
    while (live != uvec4(0u)) {
        int word = live.x != 0u ? 0 : live.y != 0u ? 1 : live.z != 0u ? 2 : 3;
        uint bits = live[word];
        live[word] = bits & (bits - 1u);
        int bit = findLSB(bits);
        int i = 24 * word + bit;
        vec4 st0 = pieceState(s0Tex, i);
        vec2 pos = st0.rg;
        vec4 st1 = pieceState(s1Tex, i);
        vec4 st2 = pieceState(s2Tex, i);
        vec4 st3 = pieceState(s3Tex, i);
        float life = st1.r;
        float size = st2.r;
        float z = st3.r;

        PieceView view = viewPiece(st0, size, z, aspect, lastDt, mStretch, mExpand, mFlutA);
        float persp = view.persp;
        vec2 cp = view.cp;
        vec2 vP = view.vP;
        float s = view.s;
        float s0 = view.s0;
        float R = view.R;

        // The shadow is exp(-(dx^2 + dy^2) / max(2 s0^2, 1e-6)) or less.
        bool shadow = inShadowBand && pos.y - 0.03 < 0.2 && life >= 0.001;
        if (shadow) {
            float dx = max(max(loP.x - cp.x, cp.x - hiP.x), 0.0);
            float reach2 = max(2.0 * s0 * s0, 1e-6) * kShadowExponent * kSlack + kMargin;
            shadow = !(dx * dx + shadowDy * shadowDy > reach2);
        }

        bool drawn = !(life <= 0.0 || boxDistance(cp, loP, hiP) > R + kMargin);
        // A value the shape reads that is not finite may spread over the whole reach.
        bool finite = all(lessThan(abs(vec4(life, st1.b, st2.g, z)), vec4(1e30))) &&
                      abs(st3.b) < 1e30;
        if (drawn && finite && mShape == 6 && mQuant <= 0.5) {
            // The streak: q.x / len within (-1, 0.3) and |q.y| within streakWidth, in units
            // of the drawn size, about the centre moved by the flutter, which the tile
            // absorbs along x.
            float eb = 1.0 - smoothstep(0.0, 0.5, life);
            float sz = s0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * eb);
            float bl = s * lastDt * 0.5 / max(sz, 1e-4);
            float len = 1.0 + mStretch * s * 14.0 + bl;
            vec2 e = s > 1e-4 ? vP / s : vec2(0.0, 1.0);
            vec2 n = vec2(-e.y, e.x);
            vec2 reachHalf = tileHalf + vec2(flutterMax * persp, 0.0);
            bool streak = !(len > 0.0) || !(sz > 0.0) ||
                          rectangleMeetsBox(cp - e * (0.35 * len * sz), e, n, 0.65 * len * sz,
                                            streakWidth * sz, tileCentre, reachHalf);
            // While the piece fades its edges blur into a blob about its centre.
            bool blob = life < 0.51 &&
                        !(boxDistance(cp, loP - vec2(flutterMax * persp, 0.0),
                                      hiP + vec2(flutterMax * persp, 0.0)) >
                          kBlobRadius * sz * kSlack + kMargin);
            drawn = streak || blob;
        }
        if (!shadow && !drawn)
            continue;
        bins[word] += exp2(float(bit));
    }
    fragColor = bins;
}
)GLSL";

} // namespace fx::debris
