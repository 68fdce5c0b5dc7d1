#include "debris/DebrisSimulationShader.h"

namespace fx::debris {

// One fragment per piece (96 x 1), one step of the piece written into the four state targets,
// one output each:
//   0 pos.xy vel.xy | 1 life grav ang spin | 2 size sd spawned lifeS | 3 z vz tilt tspd
// Positions and velocities are in uv (per s); sizes and depths in frame heights.
const char kDebrisSimulationFS[] = R"GLSL(
in vec2 uv;
layout(location = 0) out vec4 state0;
layout(location = 1) out vec4 state1;
layout(location = 2) out vec4 state2;
layout(location = 3) out vec4 state3;

uniform sampler2D fxTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;
uniform sampler2D fieldTex;
uniform sampler2D motionTex;

uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float aspect;
uniform float useMotion;

uniform float mFloor;

const float kGradStep = 0.004;

// Central-difference gradient of the large mask blur, per uv.
vec2 maskGradient(vec2 p)
{
    vec2 ex = vec2(kGradStep, 0.0);
    vec2 ey = vec2(0.0, kGradStep);
    return vec2(texture(fieldTex, p + ex).b - texture(fieldTex, p - ex).b,
                texture(fieldTex, p + ey).b - texture(fieldTex, p - ey).b) / (2.0 * kGradStep);
}

void main()
{
    int i = int(gl_FragCoord.x);
    float fi = float(i);
    vec4 S0 = pieceState(s0Tex, i);
    vec4 S1 = pieceState(s1Tex, i);
    vec4 S2 = pieceState(s2Tex, i);
    vec4 S3 = pieceState(s3Tex, i);

    vec2 pos = S0.rg;
    vec2 vel = S0.ba;
    float life = S1.r;
    float grav = S1.g;
    float ang = S1.b;
    float spin = S1.a;
    float size = S2.r;
    float sd = S2.g;
    float spawned = 0.0;
    float lifeS = S2.a > 0.1 ? S2.a : 1.0;
    float z = S3.r;
    float vz = S3.g;
    float tilt = S3.b;
    float tspd = S3.a;

    float mid = (mSizeMin + mSizeMax) * 0.5;

    if (life > 0.0) {
        // Drag towards the terminal velocity, integrated in closed form so the path does not
        // depend on the frame step. Bigger pieces are heavier for their area.
        float tau = mTau * clamp(size / max(mid, 1e-4), 0.35, 2.8);
        float k = exp(-dt / tau);
        vec2 g = vec2(0.0, -grav * tau);
        vec2 u = vel;
        vel = g + (u - g) * k;
        vel += vec2((h21(fi, seed) - 0.5) / aspect, h21(seed, fi + 5.0) - 0.5) * mTurb *
               sqrt(dt) * 4.0;
        pos += g * dt + (u - g) * tau * (1.0 - k);

        // The moving body, for pieces past their launch at the body's depth.
        float age = (1.0 - life) * mLife;
        if (mCollide > 0.0 && age > 0.08 && abs(z) < 0.28) {
            vec4 field = texture(fieldTex, pos);
            if (field.r > 0.5) {
                vec2 grad = maskGradient(pos);
                grad.x /= aspect;
                if (length(grad) > 1e-6) {
                    vec2 n = -normalize(grad);
                    vec2 vP = vec2(vel.x * aspect, vel.y);
                    vec2 bP = texture(physTex, pos).rg * 1.6;
                    bP.x *= aspect;
                    vec2 vr = vP - bP;
                    float vn = dot(vr, n);
                    if (vn < 0.0) {
                        vec2 vt = vr - vn * n;
                        float r = mRest * mCollide;
                        float f = mFric * mCollide;
                        vr = -r * vn * n + vt * (1.0 - f);
                        spin += (vt.x * n.y - vt.y * n.x) * 40.0 * f;
                        tspd += abs(vn) * 6.0 * f;
                        vP = bP + vr;
                        vel = vec2(vP.x / aspect, vP.y);
                    }
                    float depth = max((field.g - 0.5) * 0.03, 0.0) + 0.004;
                    pos += vec2(n.x / aspect, n.y) * depth * mCollide;
                }
            }
        }

        // The floor; a resting piece sinks under gravity each step and lands again.
        if (mFloor > 0.5 && mCollide > 0.0 && grav > 0.05) {
            float floorY = 0.03 + size * 0.5;
            if (pos.y < floorY) {
                pos.y = floorY;
                if (vel.y < 0.0) {
                    vel.y = -vel.y * mRest;
                    if (vel.y < 0.06)
                        vel.y = 0.0;
                    vel.x *= 1.0 - mFric * 0.7;
                    spin *= 0.4;
                    tspd *= 0.3;
                }
                vel.x *= exp(-dt * 6.0 * mFric);
                tilt = mix(tilt, floor(tilt / 3.14159 + 0.5) * 3.14159, 0.25);
            }
        }

        if (mCollide > 0.0) {
            if (pos.x < 0.0 && vel.x < 0.0) {
                pos.x = 0.0;
                vel.x = -vel.x * mRest;
            }
            if (pos.x > 1.0 && vel.x > 0.0) {
                pos.x = 1.0;
                vel.x = -vel.x * mRest;
            }
        }

        vz *= k;
        z = clamp(z + vz * dt, -1.1, 3.0);

        ang += spin * dt;
        spin *= exp(-dt / 1.5);
        tilt += tspd * dt;
        tspd *= exp(-dt / 2.0);

        life -= dt / (mLife * lifeS);
        if (pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35)
            life = 0.0;
    } else if (h21(fi, seed) < min(amount * 0.6 * mSpawn, 0.95)) {
        // Birth: the first of 24 candidates on the soft outline, where the picture is drawn
        // and moving (or, for dripping materials, under a nearly still body).
        for (int c = 0; c < 24; ++c) {
            float fk = float(c);
            vec2 p = vec2(h21(fi * 1.37 + fk, seed * 1.1), h21(fk * 2.11 + fi, seed * 1.7 + 3.0));
            vec2 bv = texture(physTex, p).rg * 1.6;
            float s = length(vec2(bv.x * aspect, bv.y));
            float edge = 1.0 - abs(texture(fieldTex, p).b - 0.5) * 2.0;
            float motion = useMotion > 0.5 ? texture(motionTex, p).r : 1.0;
            if (edge < 0.35 || motion < 0.3 || texture(fxTex, p).a < 0.6)
                continue;
            vec2 grad = maskGradient(p);
            vec2 dir = length(grad) > 1e-5 ? -normalize(grad) : vec2(0.0);
            bool drip = mDrip > 0.0 && dir.y < -0.55 && s < 0.15;
            if (s < 0.15 && !drip)
                continue;
            if (drip && h21(fi + 3.0, seed * 2.3) > 0.25)
                continue;

            float hx = h21(fi, seed + 7.0);
            float hy = h21(fi + 9.0, seed);
            float hz = h21(seed, fi * 3.0);
            float hw = h21(seed * 0.7, fi + 11.0);
            float t = smoothstep(0.15, 1.2, s);
            vec2 b = bv * mInherit * inertia;

            pos = p;
            if (drip) {
                vel = vec2(0.0, -0.05);
            } else {
                vel = b + dir * mPop * (0.6 + 0.8 * hz) * (0.5 + t) * vec2(1.0 / aspect, 1.0) *
                              inertia +
                      vec2((hx - 0.5) * 0.14 / aspect, (hy - 0.5) * 0.14) * (0.5 + t);
            }
            z = 0.0;
            vz = drip ? 0.0 : (hw - 0.5) * 2.0 * (mPop * 1.8 + 0.15) * (0.4 + t) * inertia;
            life = 1.0;
            grav = (mG >= 0.0 && mG < 0.5) ? 0.02 + 0.12 * hx : mG * (0.8 + 0.4 * hx);
            ang = 0.0;
            spin = (hy - 0.5) * 2.0 * mSpin * (0.5 + t);
            tilt = 0.0;
            tspd = (hz - 0.5) * 2.0 * (mSpin * 1.2 + 0.4) * (0.4 + t);

            // Log-normal and wide: tiny bits and a few big chunks.
            float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
            size = clamp(mix(mid, target, t * abs(mSizeBy)) * (0.65 + 0.7 * hz) *
                             exp((hw - 0.5) * 1.9),
                         mSizeMin * 0.4, mSizeMax * 2.0);
            // Light pieces are flung harder, heavy ones lag.
            float mk = clamp(size / max(mid, 1e-4), 0.4, 2.5);
            if (!drip)
                vel = (vel - b) / sqrt(mk) + b * (0.7 + 0.6 * fract(hy * 5.3));

            lifeS = 0.6 + 0.8 * fract(hx * 7.31 + hw);
            sd = hx * 97.0;
            spawned = 1.0;
            break;
        }
    }

    state0 = vec4(pos, vel);
    state1 = vec4(max(life, 0.0), grav, ang, spin);
    state2 = vec4(size, sd, spawned, lifeS);
    state3 = vec4(z, vz, tilt, tspd);
}
)GLSL";

} // namespace fx::debris
