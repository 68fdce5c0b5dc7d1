/*
 * Declares the effect's own parameters, then hands the shader source and three set-up choices to
 * the framework, which does the remaining set-up.
 */
#include "effects/IMAG_Negalume.h"

#include "effects/NegalumeShader.h"

namespace {
const bool kMake3D = true;
const int kAutoMaterial = 6; // "Light"
const int kEffectKind = 2;   // Scope starts at "Full Frame", Mask_Source at alpha
} // namespace

IMAG_Negalume::IMAG_Negalume() {
    AddParam(ffglqs::ParamOption::Create("Palette", {"Ice Blue", "Magenta", "Fire", "Mono"}, 0));
    AddParam(ffglqs::ParamRange::Create("Invert", 1.0f));
    AddParam(ffglqs::ParamRange::Create("Glow", 0.6f));
    AddParam(ffglqs::ParamRange::Create("Contrast", 0.5f));
    AddParam(ffglqs::ParamRange::Create("Volume_3D", 0.0f));
    AddParam(ffglqs::ParamRange::Create("Mix", 1.0f));
    // Comes after the AddParam calls because SetupFramework looks through the parameters added so
    // far.
    SetupFramework(fx::kNegalumeShader, kMake3D, kAutoMaterial, kEffectKind);
}
