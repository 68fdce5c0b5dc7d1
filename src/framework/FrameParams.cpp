/*
 * Builds one record of parameter values in two layers: the table's defaults first, then whatever
 * the caller's lookup finds. One list of name and member pairs serves both layers and the search
 * by name. A member left out of that list stays at its initial 0 and is not read from the host.
 */
#include "framework/FrameParams.h"

#include <cmath>
#include <cstring>

namespace fx {

namespace {
struct FieldOf {
    const char* name;
    float FrameParams::*field;
};

const FieldOf kFields[] = {
    {params::kMotionMode, &FrameParams::motionMode},
    {params::kMotion, &FrameParams::motion},
    {params::kMotionSens, &FrameParams::motionSens},
    {params::kMotionDecay, &FrameParams::motionDecay},
    {params::kStudio3D, &FrameParams::studio3D},
    {params::kDebris, &FrameParams::debris},
    {params::kCollide, &FrameParams::collide},
    {params::kGround, &FrameParams::ground},
    {params::kMaterial, &FrameParams::material},
    {params::kEdgeSmooth, &FrameParams::edgeSmooth},
    {params::kInertia, &FrameParams::inertia},
    {params::kScope, &FrameParams::scope},
    {params::kMaskSource, &FrameParams::maskSource},
    {params::kLumaKey, &FrameParams::lumaKey},
    {params::kRenderScale, &FrameParams::renderScale},
    {params::kVolume3D, &FrameParams::volume3D},
};
} // namespace

// Compares the text, not the pointers, so a name held in another string still matches.
float FrameParams::*FrameParams::Field(const char* name) {
    for (const FieldOf& f : kFields)
        if (std::strcmp(f.name, name) == 0)
            return f.field;
    return nullptr;
}

FrameParams FrameParams::Defaults(int effectKind) {
    FrameParams values;
    // A row without a member in the record is skipped, and a member without a row keeps 0.
    for (const FrameworkParam& row : FrameworkParamTable())
        if (float FrameParams::*field = Field(row.name))
            values.*field = DefaultValue(row, effectKind);
    return values;
}

FrameParams FrameParams::Read(const Find& find, int effectKind) {
    FrameParams values = Defaults(effectKind);
    for (const FieldOf& f : kFields)
        if (const std::optional<float> value = find(f.name))
            values.*f.field = *value;
    return values;
}

bool FrameParams::RevealRequested(bool motionControls) const {
    return motionControls && motionMode > 0.5f && motion > 0.001f;
}

float FrameParams::MaskMode() const {
    return scope < 0.5f ? 2.f : std::round(maskSource);
}

} // namespace fx
