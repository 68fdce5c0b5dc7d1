/*
 * Draws known values in the pre-pass and state passes, then shows those or the echo history as a
 * colour, as Probe selects. The constructor turns the settings into parameters and framework
 * config, then hands over the one source that serves all these passes.
 */
#include "MemoryEffect.h"

// State grows by (1, stateDt, stateIter) per pass; the pre-pass records where it drew and at
// which resolution.
const char kMemoryShader[] = R"GLSL(
vec4 fxPre(vec2 uv)
{
    return vec4(uv, resolution);
}

vec4 fxState(vec2 uv)
{
    return stateCell(uv) + vec4(1.0, stateDt, float(stateIter), 0.0);
}

void main()
{
    vec2 uv = i_uv / maxUV;
    int probe = int(Probe + 0.5);
    if (probe == 0)
        fragColor = echoAge;
    else if (probe == 1)
        fragColor = vec4(echoAt(0, uv).r, echoAt(1, uv).r, echoAt(2, uv).r, echoAt(3, uv).r);
    else if (probe == 2)
        fragColor = vec4(stateCell(uv).rgb, stateDt);
    else if (probe == 3)
        fragColor = vec4(preCell(uv).zw, 1.0 / preTexel);
    else if (probe == 4)
        fragColor = vec4(float(echoCount), 1.0 / stateTexel, 0.0);
    else
        fragColor = vec4(preCell(uv).zw, 1.0 / preTexel) / 255.0;
}
)GLSL";

MemoryEffect::MemoryEffect(const MemorySettings& settings) {
    // The order must match MemoryProbe and the branches in main(): entry 5 falls to the final
    // else, where a width of 48 reads as 48/255, about 0.188.
    AddParam(ffglqs::ParamOption::Create(
        "Probe", {"Echo Ages", "Echo Slots", "State", "Pre", "Sizes", "Pre Over 255"}));
    if (settings.delayParameter)
        AddParam(ffglqs::ParamRange::Create("Delay", 0.1f));
    config.echoCount = settings.echoCount;
    config.preEnabled = true;
    config.preFixedWidth = settings.preFixedWidth;
    config.preFixedHeight = settings.preFixedHeight;
    // Stays on even when stateIterations is 0, as in the single-echo variant.
    config.stateEnabled = true;
    config.stateIterations = settings.stateIterations;
    SetupFramework(kMemoryShader, false, 0, 0);
}
