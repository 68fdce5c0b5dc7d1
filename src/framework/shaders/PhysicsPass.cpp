#include "framework/shaders/PassShaders.h"

namespace fx {

// The tracking signal's derivatives at each field texel: x and y central differences per uv
// unit and the temporal difference per second. A one-texel central difference of the bilinearly
// filtered field is the bilinear filter of these per-texel differences, and the temporal
// difference is linear too, so the Lucas-Kanade window reads one filtered texel of this per tap.
// Drawn into a 32-bit float target: gradients per uv unit run to hundreds.
// Attachment 1 packs what the physics pass's neighbour ring reads at each texel, the previous
// body velocity (rg) and this frame's field (b), in a 32-bit float target of the field's size:
// those values exactly, so one filtered read there gives what a filtered read of each of the
// two textures at the same place gives.
const char kPhysicsDerivativesFS[] = R"GLSL(uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
uniform float dt;

layout(location = 1) out vec4 fragNeighbour;

float sig(vec4 f)
{
    return 0.75 * f.g + 0.25 * f.a;
}

// The signal at a texel, its index clamped to the field as the filtered reads clamp to the edge.
float sig(ivec2 p)
{
    return sig(texelFetch(fieldTex, clamp(p, ivec2(0), textureSize(fieldTex, 0) - 1), 0));
}

void main()
{
    vec2 e = fieldTexel;
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 field = texelFetch(fieldTex, p, 0);
    vec4 previousSpring = texelFetch(physVTex, p, 0);
    fragColor = vec4((sig(p + ivec2(1, 0)) - sig(p - ivec2(1, 0))) / (2.0 * e.x),
                     (sig(p + ivec2(0, 1)) - sig(p - ivec2(0, 1))) / (2.0 * e.y),
                     (sig(field) - (0.75 * previousSpring.b + 0.25 * previousSpring.a)) / dt, 0.0);
    fragNeighbour = vec4(texelFetch(physTex, p, 0).rg, field.g, 0.0);
}
)GLSL";

// One evaluation, two results: the spring velocity and the tracking signal on attachment 0, the
// body velocity and the spring displacement on attachment 1, and that displacement again alone
// on attachment 2.
const char kPhysicsFS[] = R"GLSL(uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform sampler2D derivTex;
uniform sampler2D neighbourTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;

layout(location = 1) out vec4 fragPhysics;
layout(location = 2) out vec4 fragDisplacement;

void main()
{
    vec2 e = fieldTexel;
    vec4 F = texture(fieldTex, uv);
    vec4 previousPhysics = texture(physTex, uv);
    vec4 previousSpring = texture(physVTex, uv);

    // Lucas-Kanade over a 5 x 5 window.
    float Sxx = 0.0, Sxy = 0.0, Syy = 0.0, Sxt = 0.0, Syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec3 d = texture(derivTex, uv + vec2(float(i), float(j)) * e * 1.5).xyz;
            vec2 g = d.xy;
            float t = d.z;
            float w = exp(-float(i * i + j * j) * 0.25);
            Sxx += g.x * g.x * w;
            Sxy += g.x * g.y * w;
            Syy += g.y * g.y * w;
            Sxt += g.x * t * w;
            Syt += g.y * t * w;
        }
    }

    // Tikhonov-regularised solve.
    float tr = Sxx + Syy;
    float lambda = 0.02 * tr + 0.001;
    float det = (Sxx + lambda) * (Syy + lambda) - Sxy * Sxy;
    vec2 vn = -vec2((Syy + lambda) * Sxt - Sxy * Syt, (Sxx + lambda) * Syt - Sxy * Sxt) /
              max(det, 1e-6);
    vn = clamp(vn, -4.0, 4.0);
    vn *= smoothstep(0.03, 0.09, length(vn));
    float w = smoothstep(20.0, 200.0, tr) * warm;

    // Neighbour spread so limbs move as a whole.
    vec2 nbr = vec2(0.0);
    float nbrW = 0.0;
    for (int k = 0; k < 8; ++k) {
        float a = 6.2831853 * float(k) / 8.0;
        vec2 q = uv + vec2(cos(a), sin(a)) * e * 2.5;
        vec3 n = texture(neighbourTex, q).rgb;
        float wm = 0.3 + n.b;
        nbr += n.rg * wm;
        nbrW += wm;
    }
    nbr /= nbrW;

    float inside = smoothstep(0.3, 0.7, F.g);
    float keep = exp(-dt * mix(4.0, 1.5, inside));
    vec2 vel = mix(mix(nbr, previousPhysics.rg, 0.35) * keep, vn, 0.6 * w) * warm;
    vec2 acc = clamp((vel - previousPhysics.rg) / dt, -6.0, 6.0);

    // Damped spring, about 1.6 Hz with damping ratio 0.35.
    float k = 101.0;
    float c = 2.0 * 0.35 * sqrt(k);
    vec2 sv = previousSpring.rg + (-k * previousPhysics.ba - c * previousSpring.rg - 3.0 * acc * inertia) * dt;
    vec2 D = clamp(previousPhysics.ba + sv * dt, -0.08, 0.08);

    fragColor = fxFinite(vec4(sv * warm, F.g, F.a));
    fragPhysics = fxFinite(vec4(vel, D * warm));
    fragDisplacement = vec4(fragPhysics.ba, 0.0, 0.0);
}
)GLSL";

} // namespace fx
