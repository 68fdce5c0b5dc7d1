#include "framework/shaders/Studio3D.h"

namespace fx {

// The inflated silhouette (the blurred mask field) is the height field; slopes are raw
// differences between samples two texels apart, not divided by their distance.
const char kStudio3D[] = R"GLSL(
float fxHeight3D(vec4 f) { return 0.65 * f.b + 0.35 * f.g; }

// The field at uv and its slopes from samples two texels to each side: body height gB,
// luminance relief gL (inside the mask only) and silhouette edge gM.
struct fxRelief {
    vec4 F;
    vec2 gB;
    vec2 gL;
    vec2 gM;
};

fxRelief fxSampleRelief(vec2 uv) {
    vec2 e = 2.0 * fieldTexel;
    fxRelief r;
    r.F = field(uv);
    vec4 Fx1 = field(uv + vec2(e.x, 0.0));
    vec4 Fx0 = field(uv - vec2(e.x, 0.0));
    vec4 Fy1 = field(uv + vec2(0.0, e.y));
    vec4 Fy0 = field(uv - vec2(0.0, e.y));
    r.gB = vec2(fxHeight3D(Fx1) - fxHeight3D(Fx0), fxHeight3D(Fy1) - fxHeight3D(Fy0));
    r.gL = r.F.r >= 0.2 ? vec2(Fx1.a - Fx0.a, Fy1.a - Fy0.a) : vec2(0.0);
    r.gM = vec2(Fx1.r - Fx0.r, Fy1.r - Fy0.r);
    return r;
}

vec3 vol3D(vec3 col, vec2 uv, float amt) {
    if (amt <= 0.001) return col;
#ifdef FX_RELIEF_IDLE
    // A main program drawn only while the relief amount is idle leaves this code out.
    return col;
#else
    fxRelief geometry = fxSampleRelief(uv);
    vec4 F = geometry.F;
    vec3 N = normalize(vec3(-(7.0 * geometry.gB + 1.2 * geometry.gM + 1.8 * geometry.gL), 1.0));

    vec3 Ld = normalize(vec3(-0.45, 0.55, 0.7));
    vec3 H = normalize(Ld + vec3(0.0, 0.0, 1.0));
    // Normalised by a flat surface's terms so a flat, unkeyed picture keeps its look.
    float flatD = 0.3 + Ld.z;
    float flatS = pow(H.z, 40.0);
    float dif = (0.3 + clamp(dot(N, Ld), 0.0, 1.0)) / flatD;
    float rim = pow(1.0 - clamp(N.z, 0.0, 1.0), 1.6);
    float spc = max(pow(clamp(dot(N, H), 0.0, 1.0), 40.0) - flatS, 0.0);
    float ao = F.b > 0.98 ? 1.0 : 0.55 + 0.45 * smoothstep(0.0, 0.6, F.b);

    vec3 lit = col * dif * ao + (0.6 * col + 0.4) * rim * 0.7 + 0.55 * spc;
    return mix(col, lit, amt * smoothstep(0.02, 0.25, F.r + 0.5 * F.g));
#endif
}

vec4 vol3DPM(vec4 pm, vec2 uv, float amt) {
    return vec4(vol3D(fxStraight(pm), uv, amt) * pm.a, pm.a);
}

vec4 rimTube3(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset,
              float lumpy) {
    if (width <= 0.001) return vec4(0.0);
    float hw = 0.05 + 0.14 * width;
    float cb = 0.5 + 0.2 * inset;
    vec2 pp = uv * vec2(ASPECT(), 1.0);
    float nz = (fbm2(7.0 * pp + vec2(0.0, 0.1 * time)) - 0.5) * 1.2 * lumpy;
    float w = 1.0 - abs(field(uv).b - cb) / hw + nz;
    if (w <= 0.0) return vec4(0.0);

    vec2 e = 1.5 * fieldTexel;
    float wx = abs(field(uv + vec2(e.x, 0.0)).b - cb) - abs(field(uv - vec2(e.x, 0.0)).b - cb);
    float wy = abs(field(uv + vec2(0.0, e.y)).b - cb) - abs(field(uv - vec2(0.0, e.y)).b - cb);
    // Steeper towards the tube's edge, where the profile falls off.
    float prof = sqrt(clamp(w, 0.0, 1.0));
    vec3 N = normalize(vec3(vec2(wx, wy) / hw * 5.0 / max(prof, 0.2) + 0.6 * vec2(nz), 1.0));

    vec3 Ld = normalize(vec3(-0.4, 0.6, 0.7));
    float df = max(dot(N, Ld), 0.0);
    float sp = pow(max(dot(reflect(-Ld, N), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + 60.0 * gloss);
    float fr = (1.0 - N.z) * (1.0 - N.z);
    vec3 col = mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * sp * (0.4 + gloss) + c1 * fr * 0.35;
    float al = smoothstep(0.0, 0.15, w);
    return vec4(col * al, al);
}

vec4 make3DPM(vec4 fx, vec2 uv, float relief, float edge, float shadow) {
    fxRelief geometry = fxSampleRelief(uv);
    // Read with the relief, so the two reads' waits overlap.
    vec2 bv = 1.6 * bodyVel(uv);
    vec4 F = geometry.F;
    vec3 N = normalize(vec3(-(7.5 * geometry.gB + 2.2 * geometry.gL) * relief, 1.0));

    vec3 c = fxStraight(fx);
    float cm = max(c.r, max(c.g, c.b));
    vec3 hueC = cm > 1e-3 ? c / cm : vec3(1.0);

    // The warm key swings with the body's motion.
    vec3 Lk = normalize(vec3(-0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62));
    vec3 Lr = normalize(vec3(0.75, 0.25, -0.35));
    vec3 Lf = normalize(vec3(0.5, -0.3, 0.8));
    vec3 V = vec3(0.0, 0.0, 1.0);

    float dk = max(dot(N, Lk), 0.0);
    float df = max(dot(N, Lf), 0.0);
    float wrapR = clamp((dot(N, Lr) + 0.55) / 1.55, 0.0, 1.0);
    float fres = pow(1.0 - max(N.z, 0.0), 2.5);
    vec3 Hk = normalize(Lk + V);
    float nh = max(dot(N, Hk), 0.0);
    float coat = pow(nh, 110.0);
    float broad = pow(nh, 14.0);
    float ao = mix(0.55, 1.0, smoothstep(0.45, 0.92, F.b));

    vec3 lit = c * (vec3(1.0, 0.96, 0.9) * dk + vec3(0.75, 0.85, 1.0) * 0.28 * df + 0.4) * ao +
               vec3(1.0, 0.97, 0.92) * (0.95 * coat + 0.18 * broad) +
               mix(vec3(0.65, 0.8, 1.0), hueC, 0.65) * fres * wrapR * 0.9;
    lit = 1.0 - exp(-1.7 * lit);
    float g = luma(lit);
    lit = g + 1.18 * (lit - g);
    vec4 r = vec4(mix(c, lit, clamp(1.1 * relief, 0.0, 1.0)) * fx.a, fx.a);

    // The edge tube is made of the effect's own material; where the effect is nearly
    // transparent it borrows the picture a little further inside the person.
    vec2 grad = fieldGrad(uv, 2);
    vec2 inward = length(grad) > 1e-3 ? 0.015 * normalize(grad) : vec2(0.0);
    vec4 s4 = srcPM(uv + inward);
    vec3 tint = fx.a > 0.25 ? c : (s4.a > 1e-3 ? s4.rgb / s4.a : vec3(0.6));
    vec4 rim = rimTube3(uv, edge, 0.3 * tint, 1.15 * tint + 0.05, vec3(1.0), 0.9, 0.35, 0.55);
    vec4 res = over(rim, r);

    float sh = 0.55 * smoothstep(0.05, 0.55, field(uv + vec2(-0.02, 0.032)).b) +
               0.35 * smoothstep(0.3, 0.6, field(uv + vec2(-0.004, 0.006)).b);
    return over(res, vec4(0.0, 0.0, 0.0, clamp(sh * shadow, 0.0, 0.9) * (1.0 - res.a)));
}
)GLSL";

} // namespace fx
