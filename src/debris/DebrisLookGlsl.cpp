#include "debris/DebrisLookGlsl.h"

namespace fx::debris {

// lookPiece is the one place these values are computed: the general walk calls it for every piece
// at every pixel, the look program once per piece and frame for the walks built for one shape,
// which read the table it fills. Both run the same arithmetic on the same inputs, so both draw the
// same pixels. The table is kLookRows texels per piece, row r of column i holding part r of piece
// i; a value only some shapes use shares a slot with another shape's.
const char kDebrisLookGlsl[] = R"GLSL(
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D atlasTex;
uniform float lastDt;
uniform float aspect;
uniform float ptime;
#ifdef DEBRIS_SHAPE
// A program built for one shape keeps only that shape's code: the material's shape is the
// constant from here on.
#define mShape DEBRIS_SHAPE
#endif

// Towards the key light, near Studio 3D's resting key; used as it stands, not normalised.
const vec3 Lk = vec3(-0.4472, 0.6202, 0.6202);
const vec2 kTiles = vec2(12.0, 8.0);
const int kLookRows = 8;

vec3 unpm(vec4 c, vec3 d) { return c.a > 1e-3 ? c.rgb / c.a : d; }

// local runs 0..1 inside piece i's tile.
vec4 atlasAt(int i, vec2 local)
{
    vec2 tile = vec2(float(i % 12), float(i / 12));
    return texture(atlasTex, (tile + local) / kTiles);
}

struct PieceLook {
    vec2 cp;         // the centre on screen, in aspect space
    float R;         // the reach: nothing of the piece is drawn farther from cp
    float s0;        // the size on screen
    float life;
    float posY;      // the height in the frame
    float z;
    float ph;        // the piece's random phase
    float sz;        // the drawn size, grown with age and end-of-life blur
    float eb;        // the end-of-life blur, 0..1
    float flutX;     // the flutter's sideways offset
    float ca, sa;    // cosine and sine of the turn in the picture plane
    float fo;        // how face-on the piece is
    float lifeF;     // the coverage factor of fading in and of the shutter
    vec2 e;          // the direction of flight (for Water and Sparks with their own default)
    float stretchK;  // the share of the offset along e that one frame of shutter takes away
    float len;       // the length of a drop or spark, in drawn sizes
    bool stretch;    // whether the shutter stretch applies
    float k;         // the key light's share on the piece's face
    float backSide;  // the back face's shade
    float glint;     // the key light's highlight before its strength
    float extra;     // Gas Fire: the growth squared; Digital: 1 while blinked off
    vec4 shapeVec;   // per shape: Solid's polygon, Water's, Light's, Sparks' and Sand Dust's
                     // colour (Light and Sparks with the twinkle in w), Gas Fire's two puffs
    vec2 qc;         // the centre snapped to its grid
};

PieceLook lookPiece(int i, vec4 st0, vec4 st1, vec4 st2, vec4 st3)
{
    PieceLook pc;
    pc.z = st3.r;
    PieceView view = viewPiece(st0, st2.r, pc.z, aspect, lastDt, mStretch, mExpand, mFlutA);
    pc.cp = view.cp;
    pc.s0 = view.s0;
    pc.R = view.R;
    vec2 vP = view.vP;
    pc.life = st1.r;
    pc.posY = st0.g;
    pc.ph = st2.g;
    float ang = st1.b;
    float tilt = st3.b;

    float life = pc.life;
    float ph = pc.ph;
    float s = view.s;
    float age = (1.0 - life) * mLife;
    pc.eb = 1.0 - smoothstep(0.0, 0.5, life);
    pc.sz = pc.s0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * pc.eb);
    pc.flutX = mFlutA / max(mFlutW, 1e-3) * sin(mFlutW * age + ph) * view.persp;

    // One frame of shutter lengthens the shape along its flight.
    float bl = s * lastDt * 0.5 / max(pc.sz, 1e-4);
    pc.stretch = mShape != 3 && mShape != 6 && s > 1e-4;
    pc.e = s > 1e-4 ? vP / s : mShape == 3 ? vec2(0.0, -1.0) : vec2(0.0, 1.0);
    pc.stretchK = 1.0 - 1.0 / (1.0 + bl);
    if (mShape == 3)
        pc.len = 1.0 + mStretch * s * 8.0 + bl;
    else
        pc.len = 1.0 + mStretch * s * 14.0 + bl;

    // The centre snaps to a grid as coarse as the piece.
    float g = max(pc.sz, 0.004);
    pc.qc = (floor(pc.cp / g) + 0.5) * g;

    float a = ang;
    float t = tilt;
    if (mFlutW > 0.0) {
        a += 0.7 * sin(mFlutW * age + 1.3 * ph);
        t += 0.9 * sin(0.7 * mFlutW * age + ph);
    }
    float ct = cos(t);
    // The piece thins when edge-on; leaves glide mostly face-on.
    pc.fo = max(abs(ct), mShape == 2 ? 0.38 : 0.2);
    pc.ca = cos(a);
    pc.sa = sin(a);
    vec3 n = normalize(vec3(pc.ca * sin(t), pc.sa * sin(t), ct));
    pc.k = abs(dot(n, Lk));
    pc.backSide = ct < 0.0 ? 0.62 : 1.0;
    pc.glint = pow(max(reflect(-Lk, n).z, 0.0), 40.0);

    const vec2 centre = vec2(0.5);
    pc.extra = 0.0;
    pc.shapeVec = vec4(0.0);
    if (mShape == 1) {
        float N = 3.0 + floor(fract(0.37 * ph) * 3.0);
        pc.shapeVec.xyz = vec3(cos(3.14159 / N), 6.28318 / N, 3.14159 / N);
    } else if (mShape == 3) {
        pc.shapeVec.xyz = unpm(atlasAt(i, centre), vec3(0.6));
    } else if (mShape == 4) {
        float roll = age * (0.6 + 0.4 * fract(ph));
        pc.shapeVec.xy = 0.45 * vec2(cos(ph + roll), sin(ph + roll));
        pc.shapeVec.zw = 0.4 * vec2(cos(1.7 * ph - roll), sin(1.7 * ph - roll));
        // The same mass spread over a bigger cloud.
        float grow = 1.0 + mExpand * (1.0 - life);
        pc.extra = grow * grow;
    } else if (mShape == 5) {
        float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(ph)) + 5.0 * ph);
        pc.shapeVec.w = mix(1.0, tw, mTwinkle);
        pc.shapeVec.xyz = mix(unpm(atlasAt(i, centre), vec3(1.0)), vec3(1.0), 0.35) * 1.6;
    } else if (mShape == 6) {
        pc.shapeVec.w = mix(1.0, 0.7 + 0.3 * sin(30.0 * ptime + 7.0 * ph), mTwinkle);
        // White, then orange, then red.
        float cool = smoothstep(0.0, 1.0, age / max(mLife, 1e-3));
        vec3 hot = mix(unpm(atlasAt(i, centre), vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4);
        pc.shapeVec.xyz = mix(hot * 1.8, vec3(1.0, 0.35, 0.08), 0.6 * cool);
    } else if (mShape == 7) {
        pc.shapeVec.xyz = unpm(atlasAt(i, centre), vec3(0.7)) * (0.8 + 0.4 * h21(float(i), 3.0));
    } else if (mShape < 0 || mShape > 7) {
        // Blinks off for a fifteenth of a second now and then.
        pc.extra = h21(float(i), floor(15.0 * ptime)) < 0.18 ? 1.0 : 0.0;
    }

    pc.lifeF = smoothstep(0.0, 0.3, life) / (1.0 + 0.3 * bl);
    return pc;
}

PieceLook lookPiece(int i)
{
    return lookPiece(i, pieceState(s0Tex, i), pieceState(s1Tex, i), pieceState(s2Tex, i),
                     pieceState(s3Tex, i));
}

// Row r of piece look pc in the table.
vec4 lookRow(PieceLook pc, int r)
{
    if (r == 0)
        return vec4(pc.cp, pc.R, pc.s0);
    if (r == 1)
        return vec4(pc.life, pc.posY, pc.z, pc.ph);
    if (r == 2)
        return vec4(pc.sz, pc.eb, pc.flutX, pc.lifeF);
    if (r == 3)
        return vec4(pc.ca, pc.sa, pc.fo, mShape == 3 || mShape == 6 ? pc.len : pc.stretchK);
    if (r == 4)
        return vec4(pc.e, pc.qc);
    if (r == 5)
        return vec4(pc.k, pc.backSide, pc.glint, pc.extra);
    if (r == 6)
        return pc.shapeVec;
    return vec4(pc.stretch ? 1.0 : 0.0, 0.0, 0.0, 0.0);
}

// Piece i's look as the table holds it.
PieceLook tableLook(sampler2D table, int i)
{
    vec4 r0 = texelFetch(table, ivec2(i, 0), 0);
    vec4 r1 = texelFetch(table, ivec2(i, 1), 0);
    vec4 r2 = texelFetch(table, ivec2(i, 2), 0);
    vec4 r3 = texelFetch(table, ivec2(i, 3), 0);
    vec4 r4 = texelFetch(table, ivec2(i, 4), 0);
    vec4 r5 = texelFetch(table, ivec2(i, 5), 0);
    vec4 r7 = texelFetch(table, ivec2(i, 7), 0);
    PieceLook pc;
    pc.cp = r0.xy;
    pc.R = r0.z;
    pc.s0 = r0.w;
    pc.life = r1.x;
    pc.posY = r1.y;
    pc.z = r1.z;
    pc.ph = r1.w;
    pc.sz = r2.x;
    pc.eb = r2.y;
    pc.flutX = r2.z;
    pc.lifeF = r2.w;
    pc.ca = r3.x;
    pc.sa = r3.y;
    pc.fo = r3.z;
    pc.stretchK = r3.w;
    pc.len = r3.w;
    pc.e = r4.xy;
    pc.qc = r4.zw;
    pc.k = r5.x;
    pc.backSide = r5.y;
    pc.glint = r5.z;
    pc.extra = r5.w;
    pc.shapeVec = texelFetch(table, ivec2(i, 6), 0);
    pc.stretch = r7.x > 0.5;
    return pc;
}
)GLSL";

} // namespace fx::debris
