// The shipped effect with a seam on its main program: Variant_Choice "Chosen" draws with the
// variant the frame's switches call for, "General" always with the general program, "Wrong" with
// the variant of every switch turned over, a wrong choice that a comparison must catch.
#include "effects/IMAG_Negalume.h"
#include "framework/FrameworkParams.h"
#include "sdk/FFGLPluginInfo.h"

#include <cmath>
#include <new>

namespace {

class VariantNegalume : public IMAG_Negalume {
public:
    VariantNegalume() {
        AddParam(ffglqs::ParamOption::Create("Variant_Choice", {"Chosen", "General", "Wrong"}));
    }

protected:
    std::optional<fx::MainVariant> SelectMainVariant(const fx::MainVariant& wanted) override {
        const long choice = std::lround(ParamValue("Variant_Choice", 0.f));
        if (choice == 1)
            return std::nullopt;
        if (choice != 2)
            return wanted;
        fx::MainVariant wrong;
        wrong.inertia =
            wanted.inertia == fx::InertiaPath::Idle ? fx::InertiaPath::Taps : fx::InertiaPath::Idle;
        wrong.studio3D = !wanted.studio3D;
        wrong.reveal = !wanted.reveal;
        wrong.relief = !wanted.relief;
        return wrong;
    }
};

FFResult createVariantNegalume(CFFGLPlugin** instance) {
    *instance = new (std::nothrow) VariantNegalume();
    return *instance ? FF_SUCCESS : FF_FAIL;
}

const CFFGLPluginInfo s_pluginInfo(createVariantNegalume, "ZT04", "Variant Test", 2, 1, 1, 0,
                                   FF_EFFECT, "", "");

} // namespace
