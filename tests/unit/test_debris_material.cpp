/*
 * Pins the debris material table value by value, then checks the two functions that read it.
 * SelectDebrisRow turns an option value, an amount and the effect's own material into a row index,
 * or -1 for no debris. FrameMaterial copies one row and scales its collision strength. The last
 * test takes its expected values from the table itself, so the numbers are held only by the first
 * test, and a change to the table has to be made there too.
 */
#include "debris/DebrisMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using fx::debris::DebrisMaterial;
using fx::debris::kDebrisMaterials;

// The table field by field, one value per material from Fragment to Digital, so that a value
// typed into the wrong row or column shows up.
struct FieldRow {
    const char* name;
    // A pointer to member lets one loop read a different float field for each row of the test.
    // mShape is not listed here and is checked by a formula instead.
    float DebrisMaterial::*field;
    float values[10];
};

TEST(DebrisMaterial, TableHoldsTheTenMaterialsExactly) {
    const FieldRow rows[] = {
        {"mG", &DebrisMaterial::mG, {0.03f, 4.9f, 4.9f, 4.9f, 4.9f, -0.9f, 0, 2.2f, 4.9f, 3}},
        {"mTau",
         &DebrisMaterial::mTau,
         {0.3f, 2.5f, 0.09f, 1.5f, 0.9f, 0.45f, 0.35f, 0.7f, 0.22f, 0.6f}},
        {"mInherit",
         &DebrisMaterial::mInherit,
         {2, 1.2f, 1.4f, 1.3f, 0.9f, 0.8f, 0.7f, 1.6f, 1.1f, 1}},
        {"mPop",
         &DebrisMaterial::mPop,
         {0.13f, 0.35f, 0.2f, 0.45f, 0.15f, 0.1f, 0.08f, 0.3f, 0.15f, 0.12f}},
        {"mSpin", &DebrisMaterial::mSpin, {3.5f, 6, 1.5f, 0, 0, 0.8f, 0, 0, 0, 0}},
        {"mFlutA", &DebrisMaterial::mFlutA, {0, 0, 0.28f, 0, 0, 0, 0, 0, 0, 0}},
        {"mFlutW", &DebrisMaterial::mFlutW, {0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
        {"mStretch", &DebrisMaterial::mStretch, {0, 0, 0, 0.12f, 0.25f, 0, 0, 0.35f, 0.05f, 0}},
        {"mExpand", &DebrisMaterial::mExpand, {0, 0, 0, 0, 0, 2.2f, 0, 0, 0, 0}},
        {"mTwinkle", &DebrisMaterial::mTwinkle, {0, 0, 0, 0, 0, 0, 1, 0.3f, 0, 0}},
        {"mAdditive", &DebrisMaterial::mAdditive, {0, 0, 0, 0, 0, 0.5f, 1, 1, 0, 0}},
        {"mLife", &DebrisMaterial::mLife, {1.8f, 2.2f, 3, 1.4f, 1.6f, 2, 1, 0.9f, 1.6f, 1.2f}},
        {"mSizeMin",
         &DebrisMaterial::mSizeMin,
         {0.012f, 0.012f, 0.016f, 0.004f, 0.008f, 0.02f, 0.006f, 0.004f, 0.003f, 0.008f}},
        {"mSizeMax",
         &DebrisMaterial::mSizeMax,
         {0.034f, 0.03f, 0.032f, 0.012f, 0.022f, 0.045f, 0.016f, 0.01f, 0.007f, 0.02f}},
        {"mSpawn", &DebrisMaterial::mSpawn, {1, 1, 1, 2.2f, 1, 1.2f, 1.6f, 2, 3, 1.2f}},
        {"mDrip", &DebrisMaterial::mDrip, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {"mQuant", &DebrisMaterial::mQuant, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"mTurb", &DebrisMaterial::mTurb, {0, 0, 0, 0, 0, 0.25f, 0.05f, 0, 0.02f, 0}},
        {"mSizeBy", &DebrisMaterial::mSizeBy, {0.3f, 1, 0.5f, -1, -0.5f, 1, 0, -0.3f, 0, 0.5f}},
        {"mRest", &DebrisMaterial::mRest, {0.25f, 0.45f, 0.1f, 0.05f, 0, 0, 0, 0.5f, 0.2f, 0.3f}},
        {"mFric",
         &DebrisMaterial::mFric,
         {0.4f, 0.3f, 0.6f, 0.25f, 0.9f, 0.05f, 0, 0.2f, 0.5f, 0.3f}},
        {"mCollide", &DebrisMaterial::mCollide, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1}},
    };
    // The comparison is exact on purpose: both sides come from literals stored as float, so equal
    // literals give equal values and no tolerance is needed.
    for (const FieldRow& row : rows)
        for (int m = 0; m < 10; ++m)
            EXPECT_EQ(kDebrisMaterials[m].*row.field, row.values[m]) << row.name << " of row " << m;
    // Rows 3 and 4 share shape 3, so from row 4 on the shape is one less than the row: row 4 gives
    // 3 and row 9 gives 8.
    for (int m = 0; m < 10; ++m)
        EXPECT_EQ(kDebrisMaterials[m].mShape, m < 4 ? m : m - 1) << "mShape of row " << m;
}

TEST(DebrisMaterial, OptionAndAmountSelectTheRow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float option, amount;
        int autoMaterial, row;
    };
    // The option is rounded first, then 0 means no debris, 1 means autoMaterial, and 2 to 11 mean
    // row option - 2. So 8.49 rounds to 8 and gives row 6, while 12 and 1e30 stop at row 9.
    // Rounding comes before the sign test: -0.4 becomes 0 and gives -1, but -0.5 becomes -1 and
    // picks autoMaterial. A NaN in either value gives -1, as does an amount of exactly 0.001.
    const Case cases[] = {
        {0, 0.35f, 6, -1},                        // "None"
        {0, 1, 6, -1},         {0.4f, 1, 6, -1},  // rounds to "None"
        {-0.4f, 1, 6, -1},     {1, 0.35f, 6, 6},  // "Auto" is the effect's own material, Light here
        {1, 0.35f, 3, 3},      {2, 0.35f, 6, 0},  // "Fragment"
        {3, 0.35f, 6, 1},      {7, 0.35f, 6, 5},  // "Gas Fire"
        {9, 0.35f, 6, 7},                         // "Sparks"
        {11, 0.35f, 6, 9},                        // "Digital"
        {1.5f, 0.35f, 6, 0},                      // halves away from zero
        {8.49f, 0.35f, 6, 6},  {12, 0.35f, 6, 9}, // past the last option
        {1e30f, 0.35f, 6, 9},  {-0.5f, 0.35f, 6, 6}, // negative indices pick Auto
        {-3, 0.35f, 6, 6},     {-1e30f, 0.35f, 2, 2}, {9, 0.001f, 6, -1}, // the amount must be
                                                                          // above 0.001
        {9, 0.0010001f, 6, 7}, {9, 0, 6, -1},         {9, -1, 6, -1},     {nan, 0.35f, 6, -1},
        {9, nan, 6, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx::debris::SelectDebrisRow(c.option, c.amount, c.autoMaterial), c.row)
            << "Material " << c.option << " Debris " << c.amount << " auto " << c.autoMaterial;
}

TEST(DebrisMaterial, CollideScalesOnlyTheCollisionStrength) {
    for (int row = 0; row < 10; ++row) {
        DebrisMaterial scaled = fx::debris::FrameMaterial(row, 0.5f);
        DebrisMaterial expected = kDebrisMaterials[row];
        // The expected row is built from the table, so only this one field may differ: a strength
        // of 1 becomes 0.5, and row 6 stays at 0.
        expected.mCollide *= 0.5f;
        // Comparing the bytes covers the whole struct, so a field added to DebrisMaterial later is
        // checked here without a change to this test.
        EXPECT_EQ(std::memcmp(&scaled, &expected, sizeof expected), 0) << "row " << row;
    }
    EXPECT_EQ(fx::debris::FrameMaterial(6, 1.f).mCollide, 0.f); // Light never collides
    // The two ends of the factor on a row whose strength is 1: 0 switches collision off, and 1
    // leaves the table's value as it is.
    EXPECT_EQ(fx::debris::FrameMaterial(1, 0.f).mCollide, 0.f);
    EXPECT_EQ(fx::debris::FrameMaterial(1, 1.f).mCollide, 1.f);
}

} // namespace
