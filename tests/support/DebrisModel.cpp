/*
 * Works out debris pixels one at a time on the CPU, with small vector and colour helpers that
 * mirror shader arithmetic. AtlasTexel captures the effect picture round a newly spawned piece
 * into that piece's atlas tile, and RenderPixel reads the tiles back from scene.atlas, so both
 * must keep the same layout of 12 columns by 8 rows. RenderPixel walks 96 pieces in index order,
 * gathers them into layers and glows behind and in front of the effect, and composites these at
 * the end. Colours are mostly premultiplied and are made straight only for lighting and tinting.
 * No state is kept between calls.
 */
#include "support/DebrisModel.h"

#include <algorithm>
#include <cmath>

namespace debris_model {

namespace {

struct V2 {
    float x, y;
};
struct V3 {
    float x, y, z;
};

V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
V2 operator*(V2 a, float s) {
    return {a.x * s, a.y * s};
}
V2 operator/(V2 a, float s) {
    return {a.x / s, a.y / s};
}
float Dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
float Length(V2 a) {
    return std::sqrt(Dot(a, a));
}

V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
V3 operator*(V3 a, V3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
float Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Splat(float s) {
    return {s, s, s};
}
V3 Mix(V3 a, V3 b, float t) {
    return a * (1.f - t) + b * t;
}
V3 Min(V3 a, float s) {
    return {std::min(a.x, s), std::min(a.y, s), std::min(a.z, s)};
}
V3 Reflect(V3 i, V3 n) {
    return i + n * (-2.f * Dot(n, i));
}

float Fract(float x) {
    return x - std::floor(x);
}
float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}
// Needs a and b to differ, since it divides by their distance. Halfway between them it gives 0.5.
float Smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}
// Floors the quotient, so a negative x still lands between 0 and y, where std::fmod would keep the
// sign. The polygon shape passes angles that can be negative.
float Mod(float x, float y) {
    return x - y * std::floor(x / y);
}
// Gives the angle a fixed value of 0 at the origin, where GLSL leaves atan undefined.
float Satan(float y, float x) {
    return std::fabs(x) + std::fabs(y) < 1e-20f ? 0.f : std::atan2(y, x);
}

struct Colour {
    V3 rgb;
    float a;
};
Colour FromRgba(const Rgba& c) {
    return {{c[0], c[1], c[2]}, c[3]};
}
Colour operator*(Colour c, float s) {
    return {c.rgb * s, c.a * s};
}
Colour operator+(Colour a, Colour b) {
    return {a.rgb + b.rgb, a.a + b.a};
}
// Turns a premultiplied colour straight, falling back to d when alpha is too small to divide by.
V3 Unpm(Colour c, V3 d) {
    return c.a > 1e-3f ? c.rgb * (1.f / c.a) : d;
}
// Both colours must be premultiplied, because top is added without being scaled by its alpha.
Colour Over(Colour top, Colour below) {
    return top + below * (1.f - top.a);
}
// Takes alpha from the brightest channel, so a bright glow hides what lies below it and a faint
// one mostly lets it through. The colour itself is left unclamped.
Colour Glow(V3 g) {
    return {g, std::clamp(std::max({g.x, g.y, g.z}), 0.f, 1.f)};
}

constexpr float kDcam = 2.f;
constexpr V3 kLk = {-0.4472f, 0.6202f, 0.6202f};

} // namespace

void Picture::Quantise() {
    for (Rgba& t : texels)
        for (float& c : t)
            c = std::round(std::clamp(c, 0.f, 1.f) * 255.f) / 255.f;
}

// Texel centres lie at half-integers, hence the 0.5 shift. With a width of 4, u = 0.5 gives x =
// 1.5, an equal blend of texels 1 and 2; u = 0 gives -0.5, where both neighbours clamp to texel 0.
Rgba Picture::Sample(float u, float v) const {
    float x = u * width - 0.5f;
    float y = v * height - 0.5f;
    float x0 = std::floor(x);
    float y0 = std::floor(y);
    float fx = x - x0;
    float fy = y - y0;
    auto texel = [&](float tx, float ty) {
        int ix = std::clamp(static_cast<int>(tx), 0, width - 1);
        int iy = std::clamp(static_cast<int>(ty), 0, height - 1);
        return At(ix, iy);
    };
    Rgba a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
    Rgba out{};
    for (int k = 0; k < 4; ++k)
        out[k] = Mix(Mix(a[k], b[k], fx), Mix(c[k], d[k], fx), fy);
    return out;
}

std::vector<unsigned char> Picture::Bytes() const {
    std::vector<unsigned char> bytes;
    bytes.reserve(texels.size() * 4);
    for (const Rgba& t : texels)
        for (float c : t)
            bytes.push_back(
                static_cast<unsigned char>(std::lround(std::clamp(c, 0.f, 1.f) * 255.f)));
    return bytes;
}

float H21(float a, float b) {
    float qx = Fract(a * 123.34f);
    float qy = Fract(b * 456.21f);
    float d = qx * (qx + 45.32f) + qy * (qy + 45.32f);
    qx += d;
    qy += d;
    return Fract(qx * qy);
}

// Texel (40, 70) lies in column 1, row 2, so it belongs to piece 25. The coordinates must lie
// inside the 384 x 256 atlas, and a piece that has not just spawned keeps its earlier tile.
Rgba AtlasTexel(const Scene& scene, const Picture& previousAtlas, int x, int y) {
    int tx = x / 32;
    int ty = y / 32;
    const Piece& p = scene.pieces[static_cast<size_t>(ty * 12 + tx)];
    if (p.spawned < 0.5f)
        return previousAtlas.At(x, y);
    // Runs from -1 to 1 across the tile, measured at texel centres. Dividing by the aspect below
    // makes the captured patch square on screen.
    float lx = ((x % 32) + 0.5f) / 32.f * 2.f - 1.f;
    float ly = ((y % 32) + 0.5f) / 32.f * 2.f - 1.f;
    return scene.effect.Sample(p.pos[0] + lx * p.size / scene.aspect, p.pos[1] + ly * p.size);
}

// Needs at least 96 pieces and a non-null unstable, which is cleared first and then set by the
// blinking square shape alone.
Rgba RenderPixel(const Scene& scene, float u, float v, bool* unstable) {
    const fx::debris::DebrisMaterial& look = scene.look;
    const float aspect = scene.aspect;
    auto fxAt = [&](float x, float y) { return FromRgba(scene.effect.Sample(x, y)); };

    Colour f = fxAt(u, v);
    // Distances are measured in picture heights, so x is scaled by the aspect and shapes keep
    // their proportions.
    V2 P = {u * aspect, v};
    V2 C = {aspect * 0.5f, 0.5f};
    Colour front{}, back{};
    V3 frontGlow{}, backGlow{};
    float floorShadow = 0.f;
    bool shiny = look.mShape == 1 || look.mShape == 3 || look.mShape == 8;
    *unstable = false;

    // Four samples round the pixel stand in for surrounding light. Their mean colour is dimmed
    // where their mean alpha is low, and is black where they are empty.
    Colour S = fxAt(u + 0.05f / aspect, v) + fxAt(u - 0.05f / aspect, v) + fxAt(u, v + 0.05f) +
               fxAt(u, v - 0.05f);
    V3 env = Unpm(S * 0.25f, Splat(0.f)) * std::min(S.a / 4.f + 0.15f, 1.f);

    for (int i = 0; i < 96; ++i) {
        const Piece& pc = scene.pieces[static_cast<size_t>(i)];
        V2 pos = {pc.pos[0], pc.pos[1]};
        // A piece at z = 0 keeps its size, z = 2 halves it and z = -1 doubles it. The lower bound
        // of 0.35 stops the scale from blowing up as a piece nears the camera.
        float persp = kDcam / std::max(kDcam + pc.z, 0.35f);
        V2 cp = C + (V2{pos.x * aspect, pos.y} - C) * persp;
        V2 vP = V2{pc.vel[0] * aspect, pc.vel[1]} * persp;
        float s = Length(vP);
        float s0 = pc.size * persp;
        // Bounding radius with room for stretch, growth, flutter and motion blur. Pixels beyond it
        // skip the piece, so it also cuts off the soft tails of the glowing shapes.
        float R = s0 * (1.f + look.mStretch * s * 8.f) * (1.f + look.mExpand) * 1.7f +
                  look.mFlutA * 0.2f + s * scene.lastDt * 1.5f;
        V2 d0 = P - cp;

        float h = pos.y - 0.03f;
        // Done before the radius test because a shadow falls on floor pixels the piece itself does
        // not reach. Taking the maximum keeps overlapping shadows from adding up.
        if (h < 0.2f && v < 0.08f && pc.life >= 0.001f) {
            V2 q = {P.x - cp.x, (P.y - 0.03f) * 5.f};
            floorShadow =
                std::max(floorShadow, std::exp(-Dot(q, q) / std::max(2.f * s0 * s0, 1e-6f)) *
                                          std::exp(-std::max(h, 0.f) * 12.f) * 0.5f);
        }
        if (Length(d0) > R || pc.life <= 0.f)
            continue;

        float life = pc.life;
        float age = (1.f - life) * look.mLife;
        float ph = pc.sd;
        // Zero until half the life is gone, then rising to 1 at death: a life of 0.25 gives 0.5.
        // It drives the final swelling and dissolving.
        float eb = 1.f - Smoothstep(0.f, 0.5f, life);
        float sz = s0 * (1.f + look.mExpand * (1.f - life)) * (1.f + 0.35f * eb);

        V2 d = d0 - V2{look.mFlutA / std::max(look.mFlutW, 1e-3f) *
                           std::sin(look.mFlutW * age + ph) * persp,
                       0.f};
        // Half the distance travelled in the last frame, in units of the piece's size.
        float bl = s * scene.lastDt * 0.5f / std::max(sz, 1e-4f);
        // Shrinking the offset along the motion draws the piece longer: with bl = 1 it reaches
        // twice as far. Shapes 3 and 6 add bl to their own length instead, and the speed test
        // avoids dividing by zero.
        if (look.mShape != 3 && look.mShape != 6 && s > 1e-4f) {
            V2 e = vP / s;
            d = d - e * (Dot(d, e) * (1.f - 1.f / (1.f + bl)));
        }
        // Snaps the centre to the middle of a grid cell: with g = 0.02, 0.535 becomes 0.53. The
        // offset is rebuilt from P, so flutter shift and blur are dropped.
        if (look.mQuant > 0.5f) {
            float g = std::max(sz, 0.004f);
            d = P - V2{(std::floor(cp.x / g) + 0.5f) * g, (std::floor(cp.y / g) + 0.5f) * g};
        }

        float a = pc.ang;
        float t = pc.tilt;
        if (look.mFlutW > 0.f) {
            a += 0.7f * std::sin(look.mFlutW * age + 1.3f * ph);
            t += 0.9f * std::sin(0.7f * look.mFlutW * age + ph);
        }
        float ct = std::cos(t);
        // Width left when the piece is tilted away. The minimum keeps an edge-on piece visible and
        // the division below finite.
        float fo = std::max(std::fabs(ct), look.mShape == 2 ? 0.38f : 0.2f);
        V2 l =
            V2{std::cos(a) * d.x + std::sin(a) * d.y, -std::sin(a) * d.x + std::cos(a) * d.y} / sz;
        // At fo = 0.5 the edge at lf.x = 1 is reached at l.x = 0.5, so the piece looks half as
        // wide. Shapes that use l or d ignore this narrowing.
        V2 lf = {l.x / fo, l.y};
        V3 n = {std::cos(a) * std::sin(t), std::sin(a) * std::sin(t), ct};
        n = n * (1.f / std::sqrt(Dot(n, n)));
        float k = std::fabs(Dot(n, kLk));
        float backSide = ct < 0.f ? 0.62f : 1.f;

        auto atlasAt = [&](V2 local) {
            return FromRgba(scene.atlas.Sample((static_cast<float>(i % 12) + local.x) / 12.f,
                                               (static_cast<float>(i / 12) + local.y) / 8.f));
        };
        // A margin of 0.02 is 0.64 of a texel in a 32-texel tile, more than the half texel
        // bilinear filtering reaches, so neighbouring tiles do not bleed in.
        auto clampLocal = [](V2 p) {
            return V2{std::clamp(p.x, 0.02f, 0.98f), std::clamp(p.y, 0.02f, 0.98f)};
        };
        const V2 centre = {0.5f, 0.5f};
        V2 tl = clampLocal(lf * 0.5f + V2{0.5f, 0.5f});

        // m is coverage, em the share emitted as glow, and th how far the rim is darkened in the
        // lighting step.
        float m = 0.f, em = 0.f, th = 0.f;
        Colour c{};
        switch (look.mShape) {
        // A disc whose radius wobbles round 0.72, with ph giving pieces different outlines. The
        // dark rim widens as the piece tilts.
        case 0: {
            float theta = Satan(lf.y, lf.x);
            float rr = 0.72f + 0.14f * std::sin(3.f * theta + ph) +
                       0.08f * std::sin(5.f * theta + 1.7f * ph);
            float r = Length(lf);
            m = 1.f - Smoothstep(rr - 0.06f, rr, r);
            th = 0.35f * Smoothstep(rr - 0.12f - (1.f - fo) * 0.25f, rr - 0.04f, r);
            c = atlasAt(tl);
            break;
        }
        // A polygon of 3 to 5 sides picked from ph. p is 1 at the corners and cos(pi/N) at
        // mid-side, about 0.71 for a square, so corners sit at 0.82.
        case 1: {
            float N = 3.f + std::floor(Fract(0.37f * ph) * 3.f);
            float theta = Satan(lf.y, lf.x) + ph;
            float p = std::cos(3.14159f / N) / std::cos(Mod(theta, 6.28318f / N) - 3.14159f / N);
            float r = Length(lf);
            m = 1.f - Smoothstep(0.82f * p - 0.03f, 0.82f * p, r);
            th = Smoothstep(0.82f * p - 0.1f - (1.f - fo) * 0.35f, 0.82f * p - 0.02f, r);
            c = atlasAt(tl);
            c.rgb = c.rgb + Splat(0.3f * th * c.a);
            break;
        }
        case 2: {
            float w = 0.42f * std::pow(std::max(1.f - lf.y * lf.y, 0.f), 0.7f);
            float ax = std::fabs(lf.x);
            m = std::fabs(lf.y) <= 1.f ? 1.f - Smoothstep(w - 0.05f, w, ax) : 0.f;
            th = 0.25f * Smoothstep(w - 0.1f, w - 0.02f, ax);
            c = atlasAt(tl);
            c.rgb = c.rgb * (0.85f + 0.3f * Smoothstep(-0.4f, 0.4f, lf.x));
            c.rgb = c.rgb + V3{0.12f, 0.14f, 0.05f} * (std::exp(-90.f * lf.x * lf.x) * c.a);
            break;
        }
        // Aligned with the motion, or pointing down when still. It shades itself as a dome, with
        // fr rising from 0 in the middle to about 0.18 at the rim, and therefore skips the shared
        // lighting.
        case 3: {
            V2 e = s > 1e-4f ? vP / s : V2{0.f, -1.f};
            V2 q = V2{Dot(d, e), e.x * d.y - e.y * d.x} / sz;
            q.x /= 1.f + look.mStretch * s * 8.f + bl;
            m = 1.f - Smoothstep(0.85f, 1.f, Length(q));
            V3 Y = Unpm(atlasAt(centre), Splat(0.6f));
            V3 N = {0.9f * q.x, 0.9f * q.y, std::sqrt(std::max(1.f - 0.81f * Dot(q, q), 0.f))};
            float fr = std::pow(1.f - N.z, 3.f);
            V3 colour = Mix(Y * 1.05f + Splat(0.08f), env + Y * 0.6f + Splat(0.25f), fr) +
                        Splat(std::pow(std::max(Reflect(kLk * -1.f, N).z, 0.f), 50.f) * 1.6f);
            c = {colour, 0.85f + 0.15f * fr};
            break;
        }
        // Three soft blobs, two of them circling in opposite senses as the piece ages. The small
        // 0.15 factor keeps sampling near the tile's middle.
        case 4: {
            float roll = age * (0.6f + 0.4f * Fract(ph));
            V2 o1 = V2{std::cos(ph + roll), std::sin(ph + roll)} * 0.45f;
            V2 o2 = V2{std::cos(1.7f * ph - roll), std::sin(1.7f * ph - roll)} * 0.4f;
            m = 0.32f * (std::exp(-2.2f * Dot(l, l)) + 0.7f * std::exp(-3.f * Dot(l - o1, l - o1)) +
                         0.6f * std::exp(-3.5f * Dot(l - o2, l - o2)));
            c = {Unpm(atlasAt(clampLocal(l * 0.15f + V2{0.5f, 0.5f})), Splat(0.5f)), 1.f};
            em = look.mAdditive;
            break;
        }
        case 5: {
            float tw = 0.55f + 0.45f * std::sin(scene.ptime * (14.f + 10.f * Fract(ph)) + 5.f * ph);
            m = (std::exp(-14.f * Dot(l, l)) +
                 0.5f * (std::exp(-22.f * std::fabs(l.x)) * std::exp(-1.5f * l.y * l.y) +
                         std::exp(-22.f * std::fabs(l.y)) * std::exp(-1.5f * l.x * l.x))) *
                Mix(1.f, tw, look.mTwinkle);
            c = {Mix(Unpm(atlasAt(centre), Splat(1.f)), Splat(1.f), 0.35f) * 1.6f, 1.f};
            em = 1.f;
            break;
        }
        // A streak along the motion: the tail fades in from -1 to -0.2 of its length and the head
        // ends at 0.3. Its colour cools towards orange with age.
        case 6: {
            V2 e = s > 1e-4f ? vP / s : V2{0.f, 1.f};
            V2 q = V2{Dot(d, e), e.x * d.y - e.y * d.x} / sz;
            float len = 1.f + look.mStretch * s * 14.f + bl;
            float along = std::clamp(q.x / len, -1.f, 0.3f);
            m = std::exp(-6.f * q.y * q.y) * Smoothstep(-1.f, -0.2f, along) *
                (1.f - Smoothstep(0.f, 0.3f, q.x / len)) *
                Mix(1.f, 0.7f + 0.3f * std::sin(30.f * scene.ptime + 7.f * ph), look.mTwinkle);
            float cool = Smoothstep(0.f, 1.f, age / std::max(look.mLife, 1e-3f));
            V3 hot = Mix(Unpm(atlasAt(centre), V3{1.f, 0.7f, 0.3f}), V3{1.f, 0.95f, 0.8f}, 0.4f);
            c = {Mix(hot * 1.8f, V3{1.f, 0.35f, 0.08f}, 0.6f * cool), 1.f};
            em = 1.f;
            break;
        }
        case 7:
            m = 1.f - Smoothstep(0.7f, 1.f, Length(l));
            c = {Unpm(atlasAt(centre), Splat(0.7f)) * (0.8f + 0.4f * H21(float(i), 3.f)), 1.f};
            break;
        default: {
            // The hash changes 15 times per unit of ptime, and the piece is left out whenever it
            // falls below 0.18.
            float blink = H21(float(i), std::floor(15.f * scene.ptime));
            if (std::fabs(blink - 0.18f) < 0.01f)
                *unstable = true;
            if (blink < 0.18f)
                continue;
            V2 lq = d / sz;
            // The larger of the two offsets gives a square, and using d rather than l keeps it
            // upright whatever the piece's angle.
            float M = std::max(std::fabs(lq.x), std::fabs(lq.y));
            if (std::fabs(M - 0.7f) < 0.01f || std::fabs(M - 0.55f) < 0.01f)
                *unstable = true;
            m = M <= 0.7f ? 1.f : 0.f;
            th = M >= 0.55f ? 0.4f : 0.f;
            c = atlasAt(clampLocal(lq * 0.5f + V2{0.5f, 0.5f}));
            break;
        }
        }

        // Lights the straight colour, then caps it at 1 and multiplies by alpha again, so the
        // result is premultiplied. Mostly emissive pieces keep their own colour.
        if (em < 0.5f && look.mShape != 3) {
            V3 A = Unpm(c, Splat(0.5f));
            float wf = std::exp(-std::max(pos.y - 0.03f, 0.f) * 10.f);
            // Light bounced from the effect near the floor, fading as the piece rises.
            V3 B = Unpm(fxAt(u, 0.04f), env) * (0.25f * wf);
            V3 L = A * ((0.34f + 0.8f * k) * backSide) + env * A * 0.45f + B * A;
            L = Mix(L, L * 0.55f, th);
            if (shiny)
                L = L + Splat(std::pow(std::max(Reflect(kLk * -1.f, n).z, 0.f), 40.f) * 0.8f);
            c = {Min(L, 1.f) * c.a, c.a};
        }
        c.rgb = c.rgb * (0.72f + 0.56f * Fract(ph * 3.17f));

        if (look.mShape == 4) {
            // Coverage falls with the area gained: a growth of 1.5 divides it by 2.25, so the puff
            // thins as it spreads.
            float grow = 1.f + look.mExpand * (1.f - life);
            m /= grow * grow;
        } else if (look.mShape == 5) {
            m += 0.18f / (1.f + 10.f * Dot(l, l));
        }
        float b = 0.85f * std::exp(-1.6f * Dot(lf, lf));
        // As eb rises, the sharp shape gives way to a soft blob and coverage drops towards 15
        // percent.
        m = Mix(m, std::min(m, b) + 0.35f * b, eb) * (1.f - 0.85f * eb);
        m *= 1.f - 0.35f * std::clamp(std::fabs(pc.z) * 0.35f, 0.f, 0.6f);
        if (pc.z > 0.f)
            c.rgb = c.rgb * (1.f - std::clamp(0.18f * pc.z, 0.f, 0.45f));
        // Fades out over the last 0.3 of life, and thins a blurred piece because it covers more
        // area.
        m *= Smoothstep(0.f, 0.3f, life) / (1.f + 0.3f * bl);
        if (m <= 0.001f)
            continue;

        // Negative z is nearer the camera, as the perspective scale shows.
        bool isFront = pc.z < -0.05f;
        // The emitted share is summed, so its order does not matter, and what remains is
        // composited normally. At em = 1 nothing remains for the layer.
        if (em > 0.f) {
            (isFront ? frontGlow : backGlow) = (isFront ? frontGlow : backGlow) + c.rgb * (m * em);
            c = c * (1.f - em);
        }
        c = c * m;
        Colour& layer = isFront ? front : back;
        // Later pieces cover earlier ones within a layer. There is no depth sort, so the loop must
        // keep index order.
        layer = Over(c, layer);
    }

    // From top to bottom: front pieces, front glow, the effect, back pieces, back glow, floor
    // shadow.
    Colour behind = Over(back, Glow(backGlow));
    behind = Over(behind, Colour{Splat(0.f), floorShadow});
    Colour scene3 = Over(f, behind);
    Colour inFront = Over(front, Glow(frontGlow));
    Colour out = Over(inFront, scene3);
    // Glow and tint can push colour above alpha, so channels are capped there to leave a valid
    // premultiplied result.
    float alpha = std::clamp(out.a, 0.f, 1.f);
    return {std::clamp(out.rgb.x, 0.f, alpha), std::clamp(out.rgb.y, 0.f, alpha),
            std::clamp(out.rgb.z, 0.f, alpha), alpha};
}

} // namespace debris_model
