/*
 * Runs an effect's own main inside shared steps. It first sets the effect's coordinates, shifted
 * by the smoothed spring displacement where inertia is on, then calls fxMainZyth, which leaves its
 * colour in fragColor. Relighting, motion reveal and the overlay each take fragColor and write it
 * back, so their order shows: the reveal fades the relit effect towards the source picture, and
 * the overlay comes last, so the reveal cannot fade it.
 */
#include "framework/shaders/WrapperMain.h"

namespace fx {

// fxUV keeps the scale of i_uv while the displacement is in that of uv0, hence the factor maxUV.
// The rest fade uses the length from before the 0.02 cap: 0.05 is scaled by 0.4 to 0.02 and passes
// in full, 0.001 becomes 0. In the reveal, Motion 0.5 without a trail gives mix(1.0, 0.0, 0.5),
// half effect and half picture.
const char kWrapperMain[] = R"GLSL(
#if FX_GENERIC_INERTIA
vec2 fxInertiaField(vec2 uv0) { return texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg; }

// Golden-angle spiral low-pass of the spring so the picture moves as one piece. Every tap is
// read before the first is added, so the reads overlap where the compiler keeps program order.
vec2 fxInertiaTaps(vec2 uv0) {
    vec2 Dm = 2.0 * inertiaD(uv0);
    vec2 ring[8];
    for (int k = 1; k < 9; ++k) {
        float a = 2.39996 * float(k);
        float r = 0.04 * sqrt(float(k) / 8.0);
        ring[k - 1] = inertiaD(uv0 + vec2(cos(a) * r * resolution.y / resolution.x, sin(a) * r));
    }
    for (int k = 0; k < 8; ++k)
        Dm += ring[k];
    return Dm / 10.0;
}
#endif

void main() {
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;
#if FX_GENERIC_INERTIA
    if (Inertia > 0.0) {
        // A main-program variant fixes the path by FX_INERTIA_PATH (1 taps, 2 field).
#ifndef FX_INERTIA_PATH
        vec2 Dm;
        if (fxInertiaPre > 0.5)
            Dm = fxInertiaField(uv0);
        else
            Dm = fxInertiaTaps(uv0);
#elif FX_INERTIA_PATH == 2
        vec2 Dm = fxInertiaField(uv0);
#else
        vec2 Dm = fxInertiaTaps(uv0);
#endif
        float dl = length(Dm);
        if (dl > 0.02) Dm *= 0.02 / dl;
        // A body at rest shows no jitter.
        Dm *= smoothstep(0.0015, 0.005, dl);
        fxUV = i_uv - Dm * Inertia * maxUV;
    }
#endif
    fxMainZyth();
    // The relighting, the reveal and the overlay compose after the effect's own safePM; when
    // one of them ran, the result leaves through safePM again, so the host gets valid
    // premultiplied colour (a valid pixel passes unchanged).
    bool composed = false;
#if FX_MAKE_3D
    if (Studio_3D > 0.001) {
        fragColor = make3DPM(fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7);
        composed = true;
    }
#endif
#if FX_MOTION_REVEAL
    if (Motion_Mode > 0.5 && Motion > 0.001) {
        // The trail covers the stabilised picture, as the current input does, so it takes the
        // input's coordinate.
        float mv = smoothstep(0.02, 0.5, texture(revealField, i_uv).r);
        fragColor = mix(srcPM(uv0), fragColor, mix(1.0, mv, Motion));
        composed = true;
    }
#endif
#if FX_BRAND
    fragColor = brandScreen(fragColor, uv0);
    composed = true;
#endif
    if (composed)
        fragColor = safePM(fragColor);
}
)GLSL";

} // namespace fx
