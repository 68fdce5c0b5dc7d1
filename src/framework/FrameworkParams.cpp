/*
 * Keeps the framework's parameters as rows of one table and turns a row into either a default
 * value or a parameter object for the host. An option row's value is an index into its labels, and
 * for two rows that index depends on the effect kind. The declared parameter and the value assumed
 * for an undeclared one come from the same row, so they agree.
 */
#include "framework/FrameworkParams.h"

namespace fx {

const std::vector<FrameworkParam>& FrameworkParamTable() {
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const std::vector<FrameworkParam> table = {
        {params::kMotionMode,
         ParamGroup::Motion,
         0.f,
         0.f,
         1.f,
         {"No Motion", "Motion"},
         DefaultRule::Fixed},
        {params::kMotion, ParamGroup::Motion, 1.0f, 0.f, 1.f, {}, DefaultRule::Fixed},
        {params::kMotionSens, ParamGroup::Motion, 0.6f, 0.f, 1.f, {}, DefaultRule::Fixed},
        {params::kMotionDecay, ParamGroup::Motion, 0.92f, 0.f, 0.99f, {}, DefaultRule::Fixed},
        {params::kStudio3D, ParamGroup::Studio3D, 0.0f, 0.f, 1.f, {}, DefaultRule::Fixed},
        {params::kDebris, ParamGroup::Always, 0.35f, 0.f, 1.f, {}, DefaultRule::Fixed},
        {params::kCollide, ParamGroup::Always, 1.0f, 0.f, 1.f, {}, DefaultRule::Fixed},
        {params::kGround, ParamGroup::Always, 1.0f, 0.f, 1.f, {}, DefaultRule::Fixed},
        {params::kMaterial,
         ParamGroup::Always,
         0.f,
         0.f,
         1.f,
         {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire",
          "Light", "Sparks", "Sand Dust", "Digital"},
         DefaultRule::Fixed},
        {params::kEdgeSmooth, ParamGroup::Always, 0.8f, 0.f, 1.f, {}, DefaultRule::Fixed},
        {params::kInertia, ParamGroup::Always, 1.0f, 0.f, 2.f, {}, DefaultRule::Fixed},
        {params::kScope,
         ParamGroup::Always,
         0.f,
         0.f,
         1.f,
         {"Full Frame", "Person"},
         DefaultRule::ScopeByKind},
        {params::kMaskSource,
         ParamGroup::Always,
         0.f,
         0.f,
         1.f,
         {"Alpha (ZythAlpha)", "Luma Key"},
         DefaultRule::MaskSourceByKind},
        {params::kLumaKey, ParamGroup::Always, 0.12f, 0.f, 1.f, {}, DefaultRule::Fixed},
        {params::kRenderScale,
         ParamGroup::Always,
         0.f,
         0.f,
         1.f,
         {"Auto", "Full", "75%", "50%"},
         DefaultRule::Fixed},
    };
    return table;
}

// Kind 1 starts at "Person" with "Luma Key", kind 2 at "Full Frame" with alpha, and other kinds at
// "Person" with alpha. The defaultValue of those two rows is not used.
float DefaultValue(const FrameworkParam& row, int effectKind) {
    if (row.defaultRule == DefaultRule::ScopeByKind)
        return effectKind == 2 ? 0.f : 1.f; // "Full Frame" for kind 2, else "Person"
    if (row.defaultRule == DefaultRule::MaskSourceByKind)
        return effectKind == 1 ? 1.f : 0.f; // "Luma Key" for kind 1, else alpha
    return row.defaultValue;
}

std::shared_ptr<ffglqs::ParamRange> MakeFrameworkParam(const FrameworkParam& row, int effectKind) {
    // A range can take defaultValue directly because only option rows in the table have a rule by
    // kind. Option rows' min and max are not passed on: Material's row says 0 to 1, yet its index
    // reaches 11.
    if (row.options.empty())
        return ffglqs::ParamRange::Create(row.name, row.defaultValue, {row.min, row.max});
    return ffglqs::ParamOption::Create(
        row.name, std::vector<std::string>(row.options.begin(), row.options.end()),
        static_cast<uint32_t>(DefaultValue(row, effectKind)));
}

} // namespace fx
