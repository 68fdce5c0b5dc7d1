// A test-only framework effect that shows the framework's own fields instead of a look, so
// tests can read the analysis back through the real entry point. Its source mentions inertia,
// which keeps the generic inertia displacement out of the readings.
#include "frameloop/FXBase.h"
#include "sdk/FFGLPluginInfo.h"

#include <cstdlib>
#include <new>

namespace {

const char kProbeShader[] = R"GLSL(
void main()
{
    vec2 uv = i_uv / maxUV;
    int probe = int(Probe + 0.5);
    if (probe == 0)
        fragColor = texture(maskField, uv);
    else if (probe == 1)
        fragColor = texture(physField, uv);
    else if (probe == 2)
        fragColor = vec4(resolution / 255.0, 1.0 / fieldTexel / 1000.0);
    else if (probe == 3)
        fragColor = srcPM(uv);
    else if (probe == 4)
        fragColor = texture(motionField, uv);
    else if (probe == 5)
        fragColor = texture(revealField, i_uv);
    else if (probe == 7)
        fragColor = vec4(texture(physField, uv).ba, inertiaD(uv));
    else
        fragColor = vec4(0.0, 1.0, 0.0, 1.0);
}
)GLSL";

class ProbeEffect : public FXBase {
public:
    ProbeEffect() {
        AddParam(ffglqs::ParamOption::Create("Probe", {"Mask Field", "Physics", "Sizes", "Input",
                                                       "Motion Field", "Reveal Field", "Green",
                                                       "Displacement"}));
        SetupFramework(kProbeShader, false, 0, 0);
    }

protected:
    // The copy program is built at GL initialisation, before a host can set a parameter.
    bool BuildCopyProgram(ffglex::FFGLShader& program) override {
        return !std::getenv("ZYTH_PROBE_BREAK_COPY") && FXBase::BuildCopyProgram(program);
    }
};

FFResult createProbe(CFFGLPlugin** instance) {
    *instance = new (std::nothrow) ProbeEffect();
    return *instance ? FF_SUCCESS : FF_FAIL;
}

const CFFGLPluginInfo s_pluginInfo(createProbe, "ZT02", "Probe Test", 2, 1, 1, 0, FF_EFFECT, "",
                                   "");

} // namespace
