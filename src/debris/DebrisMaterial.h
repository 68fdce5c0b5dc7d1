#pragma once
// The ten debris materials and how the host's parameters pick one for a frame. The record reaches
// the debris shaders whole, as the std140 block DebrisMaterialBlock (DebrisCommonGlsl), whose
// members are its fields by name and in order.
#include "sdk/ffglex/ProgramTable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace fx::debris {

struct DebrisMaterial {
    float mG;            // gravity, frame heights / s^2; 0 <= mG < 0.5 floats, negative rises
    float mTau;          // air-drag time constant of a middle-sized piece, s
    float mInherit;      // share of the body velocity a new piece takes along
    float mPop;          // outward launch speed along the outline normal, frame heights / s
    float mSpin;         // spin rate scale at launch, rad / s
    float mFlutA;        // flutter sway peak speed, frame heights / s
    float mFlutW;        // flutter angular frequency, rad / s
    float mStretch;      // stretch of the drawn shape with speed
    float mExpand;       // growth of the drawn size over the life
    float mTwinkle;      // brightness flicker of lights and sparks, 0..1
    float mAdditive;     // additive share of a cloud piece, 0..1
    float mLife;         // nominal lifetime, s
    float mSizeMin;      // smallest nominal half-width, frame heights
    float mSizeMax;      // largest nominal half-width, frame heights
    float mSpawn;        // spawn-rate multiplier
    float mDrip;         // above 0: drips from a nearly still underside
    float mQuant;        // above 0.5: centres snap to a grid as coarse as the piece
    float mTurb;         // random velocity jitter
    std::int32_t mShape; // which shape the render pass draws
    float mSizeBy;       // how a violent move pushes new sizes towards max (+) or min (-)
    float mRest;         // restitution against body, floor and frame sides
    float mFric;         // friction on contact
    float mCollide;      // collision strength; 0 switches body, floor and walls off
};
static_assert(sizeof(DebrisMaterial) == 23 * 4, "23 fields of 32 bits each, as std140 lays out");

// The block's record, rounded up to the 16 bytes std140 may round a block to; bound on the
// module's one uniform-buffer binding point.
constexpr std::size_t kMaterialBlockSize = (sizeof(DebrisMaterial) + 15) / 16 * 16;
extern const ffglex::UniformBlock kMaterialBlock;
// The same for the programs that may read none of it.
extern const ffglex::UniformBlock kOptionalMaterialBlock;

constexpr int kMaterialCount = 10;

// Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks, Sand Dust, Digital.
extern const std::array<DebrisMaterial, kMaterialCount> kDebrisMaterials;

// The material row for a frame from the Material option value and the Debris amount, or -1
// while debris is off ("None", or Debris not above 0.001). "Auto" and negative indices pick
// the effect's auto material; indices past the last option pick the last row.
int SelectDebrisRow(float materialOption, float debrisAmount, int autoMaterial);

// A row as the debris passes receive it: its collision strength scaled by Collide.
DebrisMaterial FrameMaterial(int row, float collide);

} // namespace fx::debris
