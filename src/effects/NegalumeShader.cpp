/*
 * Holds the fragment text of an invert-and-glow picture effect as one string constant. In main,
 * SETUP reads the source pixel and its luminance, and blurLuma averages the luminance around it.
 * Both values go through the same inversion and contrast curve: the pixel's own tone picks the
 * palette colour, the blurred one sets how strongly that colour is brightened. The finish function
 * then blends the result with the source and premultiplies it. The text uses names it does not
 * declare, such as srcPM, luma, hash21, grad4, safePM, maxUV and Palette, so it compiles only once
 * joined to text that supplies them.
 */
#include "effects/NegalumeShader.h"

namespace fx {

// Contrast pivots on 0.5: at Contrast 1 a tone of 0.6 becomes 0.1 * 3 + 0.5 = 0.8. NGLM_at caps
// its index at 14 so that i + 1 stays inside the 16 entries: x = 0.5 lands halfway between entries
// 7 and 8, x = 1 gives i = 14 with fraction 1, the last entry. Palette is rounded, and values
// outside 0 to 2 take the grey branch. The glow multiplies the colour, so black stays black; a
// blurred tone of 0.75 at Glow 1 scales it by 1.4. Colour is clamped before Mix, and Mix 0 gives
// back the source's colour and alpha.
const char kNegalumeShader[] = R"GLSL(
// Opens main: the pixel's uv, aspect-space position, one pixel in uv, and the source both
// premultiplied (s4, a) and straight (s) with its luminance L. One line: GLSL 4.10 has no
// line continuation.
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP(uv); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM(uv); float a = s4.a; vec3 s = a > 1e-4 ? s4.rgb / a : vec3(0.0); float L = luma(s);

vec3 S(vec2 p) { return srcRGB(p); }
float LU(vec2 p) { return luma(srcRGB(p)); }
float tick(float r) { return floor(time * r); }
float grain(float amt) { return (hash21(gl_FragCoord.xy + 97.0 * fract(13.7 * time)) - 0.5) * amt; }

vec3 rgb2hsv(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}
vec3 hsv2rgb(vec3 c) {
    vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
    vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);
    return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);
}
vec3 hueRGB(float h, float sat) { return hsv2rgb(vec3(fract(h), sat, 1.0)); }

float contrastF(float v, float c) { return clamp((v - 0.5) * (1.0 + 2.0 * c) + 0.5, 0.0, 1.0); }

// Sobel magnitude of luminance, taps r pixels apart.
float edgeMag(vec2 uv, float r) {
    vec2 o = r / resolution;
    float tl = LU(uv + vec2(-o.x, o.y));
    float tc = LU(uv + vec2(0.0, o.y));
    float tr = LU(uv + vec2(o.x, o.y));
    float ml = LU(uv + vec2(-o.x, 0.0));
    float mr = LU(uv + vec2(o.x, 0.0));
    float bl = LU(uv + vec2(-o.x, -o.y));
    float bc = LU(uv + vec2(0.0, -o.y));
    float br = LU(uv + vec2(o.x, -o.y));
    float gx = (tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl);
    float gy = (tl + 2.0 * tc + tr) - (bl + 2.0 * bc + br);
    return length(vec2(gx, gy));
}

// Two rings of eight taps, turned off the axes, in one pass: centre 2, outer 1, inner 1.5.
vec3 blurR(vec2 uv, float r) {
    vec3 sum = 2.0 * S(uv);
    float weight = 2.0;
    for (int i = 0; i < 8; ++i) {
        float angle = 0.785398 * float(i) + 0.39;
        vec2 d = vec2(cos(angle), sin(angle)) / resolution;
        sum += S(uv + r * d) + 1.5 * S(uv + 0.5 * r * d);
        weight += 2.5;
    }
    return sum / weight;
}

// luma(blurR(uv, r)), each tap's luminance summed as it arrives (luminance is linear, and one
// division by alpha per tap stands for three): one value per tap stays live instead of a
// colour. Both reads of a direction are issued before either is used, so they overlap.
float lumaStraight(vec4 c) { return c.a > 1e-4 ? luma(c.rgb) / c.a : 0.0; }
float blurLuma(vec2 uv, float r) {
    float sum = 2.0 * lumaStraight(srcPM(uv));
    float weight = 2.0;
    for (int i = 0; i < 8; ++i) {
        float angle = 0.785398 * float(i) + 0.39;
        vec2 d = vec2(cos(angle), sin(angle)) / resolution;
        vec4 outer = srcPM(uv + r * d);
        vec4 inner = srcPM(uv + 0.5 * r * d);
        sum += lumaStraight(outer) + 1.5 * lumaStraight(inner);
        weight += 2.5;
    }
    return sum / weight;
}

// Nearest and second-nearest feature distances over the 3x3 neighbouring cells.
vec2 vor(vec2 q) {
    vec2 c0 = floor(q);
    float d1 = 9.0;
    float d2 = 9.0;
    for (int oy = -1; oy <= 1; ++oy) {
        for (int ox = -1; ox <= 1; ++ox) {
            vec2 cell = c0 + vec2(float(ox), float(oy));
            float d = distance(q, cell + hash22(cell));
            if (d < d1) {
                d2 = d1;
                d1 = d;
            } else if (d < d2) {
                d2 = d;
            }
        }
    }
    return vec2(d1, d2);
}

// Shared finish: optional relief, blend back to the source, and the source's coverage kept.
vec4 finish(vec3 col, float alpha, vec2 uv) {
    vec4 o = srcPM(uv);
    vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3(0.0);
    vec3 c = mix(orig, clamp(vol3D(clamp(col, 0.0, 1.0), uv, Volume_3D), 0.0, 1.0), Mix);
    float aa = mix(o.a, clamp(alpha, 0.0, 1.0), Mix);
    return safePM(vec4(c * aa, aa));
}

const vec3 NGLM[16] = vec3[16](
    vec3(0.001, 0.007, 0.013), vec3(0.029, 0.037, 0.060), vec3(0.043, 0.057, 0.087),
    vec3(0.045, 0.066, 0.110), vec3(0.052, 0.081, 0.143), vec3(0.059, 0.096, 0.177),
    vec3(0.066, 0.118, 0.221), vec3(0.079, 0.156, 0.297), vec3(0.103, 0.218, 0.414),
    vec3(0.146, 0.335, 0.603), vec3(0.230, 0.508, 0.794), vec3(0.370, 0.678, 0.909),
    vec3(0.505, 0.779, 0.951), vec3(0.571, 0.813, 0.965), vec3(0.658, 0.849, 0.967),
    vec3(0.802, 0.906, 0.976));

vec3 NGLM_at(float x) {
    float t = 15.0 * clamp(x, 0.0, 1.0);
    int i = int(min(floor(t), 14.0));
    return mix(NGLM[i], NGLM[i + 1], t - float(i));
}

void main() {
    SETUP
    // The glow's reads come first, before the palette's branches hold a colour.
    float bl = blurLuma(uv, 10.0);
    int pal = int(floor(Palette + 0.5));
    float v = contrastF(mix(L, 1.0 - L, Invert), Contrast);
    vec3 col;
    if (pal == 0)
        col = NGLM_at(v);
    else if (pal == 1)
        col = grad4(v, vec3(0.1, 0.0, 0.15), vec3(0.6, 0.05, 0.55), vec3(1.0, 0.4, 0.9),
                    vec3(1.0, 0.95, 1.0));
    else if (pal == 2)
        col = grad4(v, vec3(0.15, 0.0, 0.0), vec3(0.8, 0.1, 0.0), vec3(1.0, 0.7, 0.1),
                    vec3(1.0, 1.0, 0.85));
    else
        col = vec3(v);

    // The glow's tone is shaped exactly like the pixel's own.
    float bv = contrastF(mix(bl, 1.0 - bl, Invert), Contrast);
    col += col * smoothstep(0.5, 1.0, bv) * Glow * 0.8;

    fragColor = finish(col, a, uv);
}
)GLSL";

} // namespace fx
