#include "debris/DebrisCommonGlsl.h"

namespace fx::debris {

// State texel column i holds piece i in each of the four 96 x 1 state textures; pieces are read
// only by exact fetches.
const char kDebrisCommonGlsl[] = R"GLSL(
const int kPieces = 96;

// The frame's material, the record DebrisMaterial (DebrisMaterial.h) field for field.
layout(std140) uniform DebrisMaterialBlock {
    float mG;
    float mTau;
    float mInherit;
    float mPop;
    float mSpin;
    float mFlutA;
    float mFlutW;
    float mStretch;
    float mExpand;
    float mTwinkle;
    float mAdditive;
    float mLife;
    float mSizeMin;
    float mSizeMax;
    float mSpawn;
    float mDrip;
    float mQuant;
    float mTurb;
    int mShape;
    float mSizeBy;
    float mRest;
    float mFric;
    float mCollide;
};

// Every random choice of the debris system: a value in 0..1 from two numbers.
float h21(vec2 p)
{
    vec2 q = fract(p * vec2(123.34, 456.21));
    q += dot(q, q + 45.32);
    return fract(q.x * q.y);
}
float h21(float a, float b) { return h21(vec2(a, b)); }

vec4 pieceState(sampler2D stateTex, int i) { return texelFetch(stateTex, ivec2(i, 0), 0); }

// Camera distance from the performer's plane, in frame heights.
const float DCAM = 2.0;

// A piece as the camera sees it, in aspect space (x times the output's aspect): the perspective
// scale (nearer is bigger, farther smaller), the centre, velocity, speed and size, and the reach
// R that allows for stretch, expansion, flutter and one frame of motion. The render pass draws
// nothing of a piece beyond R; the bins rely on it.
struct PieceView {
    float persp;
    vec2 cp;
    vec2 vP;
    float s;
    float s0;
    float R;
};

PieceView viewPiece(vec4 st0, float size, float z, float aspect, float lastDt, float stretch,
                    float expand, float flutA)
{
    vec2 C = vec2(aspect * 0.5, 0.5);
    PieceView v;
    v.persp = DCAM / max(DCAM + z, 0.35);
    v.cp = C + (vec2(st0.r * aspect, st0.g) - C) * v.persp;
    v.vP = vec2(st0.b * aspect, st0.a) * v.persp;
    v.s = length(v.vP);
    v.s0 = size * v.persp;
    v.R = v.s0 * (1.0 + stretch * v.s * 8.0) * (1.0 + expand) * 1.7 + flutA * 0.2 +
          v.s * lastDt * 1.5;
    return v;
}
)GLSL";

} // namespace fx::debris
