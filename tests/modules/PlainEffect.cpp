// A test-only effect on the bare SDK path: plain GLSL, no framework. Its "Show" option turns
// the standard uniforms into colours so tests can read them back.
#include "sdk/FFGLPluginInfo.h"
#include "sdk/ffglqs/Effect.h"

#include <new>

namespace {

#ifdef ZYTH_TEST_BROKEN_SHADER
const char kShader[] = R"GLSL(
void main()
{
    fragColor = texture(inputTexture, i_uv) * undeclaredGain;
}
)GLSL";
#else
const char kShader[] = R"GLSL(
void main()
{
    vec4 c = texture(inputTexture, i_uv);
    if (Show < 0.5)
        fragColor = vec4(c.rgb * Gain, c.a);
    else if (Show < 1.5)
        fragColor = vec4(time, deltaTime, float(frame), resolution.x);
    else
        fragColor = vec4(bpm, phase, resolution.y, 1.0);
}
)GLSL";
#endif

class PlainEffect : public ffglqs::Effect {
public:
    PlainEffect() {
        AddParam(ffglqs::ParamRange::Create("Gain", 1.0f, {0.f, 2.f}));
        AddParam(ffglqs::ParamOption::Create("Show", {"Input", "Clock", "Beat"}, 0));
        SetFragmentShader(kShader);
    }
};

FFResult createPlainEffect(CFFGLPlugin** instance) {
    *instance = new (std::nothrow) PlainEffect();
    return *instance ? FF_SUCCESS : FF_FAIL;
}

const CFFGLPluginInfo s_pluginInfo(createPlainEffect, "ZT01", "Plain Test", 2, 1, 1, 0, FF_EFFECT,
                                   "", "");

} // namespace
