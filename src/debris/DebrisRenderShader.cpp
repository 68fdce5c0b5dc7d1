#include "debris/DebrisRenderShader.h"

namespace fx::debris {

// The frame's final picture: every output pixel walks the pieces binned to its screen tile
// (binTex, see DebrisBinShader) in index order, shapes each by mShape, lights it or lets it glow,
// blurs it with motion, end of life and depth, sorts it in front of or behind the performer, and
// composes it all with the effect output (fxTex) into premultiplied colour. fxTex is sampled at
// uv, so a smaller capture target is upsampled here. The text builds two programs: with
// DEBRIS_PIECES it draws the tiles that hold pieces, without it the tiles that hold none, where
// the picture is the effect output alone; each discards the other's tiles, so a pixel far from
// every piece never runs the walk (a software rasteriser runs a loop's body at least once, and
// every branch of it). DEBRIS_SHAPE n builds the walk for shape n alone, for the same reason, and
// reads what is the same at every pixel of a piece from the look program's table (lookTex); the
// walk for every shape computes it from the states itself. DEBRIS_UNLIT leaves out the lighting,
// for a shape whose glow is the material's and is at least half (see DebrisRenderPass).
const char kDebrisRenderFS[] = R"GLSL(
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform sampler2D binTex;
// The pieces' looks, from the look program; read by the walks built for one shape.
uniform sampler2D lookTex;
// The output's size in bin tiles.
uniform vec2 binTiles;

// atan with a fixed answer at the origin, where drivers disagree.
float satan(float y, float x) { return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x); }

vec4 glowColour(vec3 g) { return vec4(g, clamp(max(g.r, max(g.g, g.b)), 0.0, 1.0)); }

void main()
{
    // Bit b of channel w of the tile's bin is piece 24 w + b.
    ivec2 lastTile = ivec2(ceil(binTiles)) - 1;
    vec4 bins = texelFetch(binTex, clamp(ivec2(uv * binTiles), ivec2(0), lastTile), 0);
#ifdef DEBRIS_PIECES
    // Tiles that no piece reaches are the plain draw's.
    if (bins == vec4(0.0))
        discard;
#else
    if (bins != vec4(0.0))
        discard;
#endif
    vec2 P = vec2(uv.x * aspect, uv.y);
    vec4 frontLayer = vec4(0.0);
    vec4 backLayer = vec4(0.0);
    vec3 frontGlow = vec3(0.0);
    vec3 backGlow = vec3(0.0);
    float floorShadow = 0.0;
    bool shiny = mShape == 1 || mShape == 3 || mShape == 8;

#ifdef DEBRIS_PIECES
    // Light bounced from the effect round the pieces, and from the floor below the pixel.
    vec4 S = texture(fxTex, uv + vec2(0.05 / aspect, 0.0)) +
             texture(fxTex, uv - vec2(0.05 / aspect, 0.0)) + texture(fxTex, uv + vec2(0.0, 0.05)) +
             texture(fxTex, uv - vec2(0.0, 0.05));
    vec3 env = unpm(S / 4.0, vec3(0.0)) * min(S.a / 4.0 + 0.15, 1.0);
    vec3 floorLight = unpm(texture(fxTex, vec2(uv.x, 0.04)), env);

    // One pass per set bit of the four words, in index order, tested at the end: this tile
    // holds a piece, and where loops run masked a test at the top costs one more whole pass.
    uvec4 words = uvec4(bins);
    do {
        int word = words.x != 0u ? 0 : words.y != 0u ? 1 : words.z != 0u ? 2 : 3;
        uint bits = words[word];
        words[word] = bits & (bits - 1u);
        if (bits == 0u)
            continue;
        int i = 24 * word + findLSB(bits);
#ifdef DEBRIS_SHAPE
        PieceLook pc = tableLook(lookTex, i);
#else
        PieceLook pc = lookPiece(i);
#endif
        vec2 cp = pc.cp;
        float s0 = pc.s0;
        float sz = pc.sz;
        float ph = pc.ph;
        float z = pc.z;
        vec2 d0 = P - cp;

        float h = pc.posY - 0.03;
        if (h < 0.2 && uv.y < 0.08) {
            vec2 q = vec2(P.x - cp.x, (P.y - 0.03) * 5.0);
            float shadow = exp(-dot(q, q) / max(2.0 * s0 * s0, 1e-6)) *
                           exp(-max(h, 0.0) * 12.0) * 0.5;
            if (pc.life >= 0.001)
                floorShadow = max(floorShadow, shadow);
        }

        if (length(d0) > pc.R)
            continue;
        float life = pc.life;
        if (life <= 0.0)
            continue;

        vec2 d = d0 - vec2(pc.flutX, 0.0);
        if (mShape != 3 && mShape != 6 && pc.stretch) {
            vec2 e = pc.e;
            d -= e * dot(d, e) * pc.stretchK;
        }
        if (mQuant > 0.5)
            d = P - pc.qc;

        float ca = pc.ca;
        float sa = pc.sa;
        vec2 l = vec2(ca * d.x + sa * d.y, -sa * d.x + ca * d.y) / sz;
        vec2 lf = vec2(l.x / pc.fo, l.y);

        // The margin keeps filtering inside the tile.
        vec2 tl = clamp(lf * 0.5 + 0.5, 0.02, 0.98);

        float m = 0.0;
        vec4 c = vec4(0.0);
        float em = 0.0;
        float th = 0.0;
        if (mShape == 0) {
            float theta = satan(lf.y, lf.x);
            float rr = 0.72 + 0.14 * sin(3.0 * theta + ph) + 0.08 * sin(5.0 * theta + 1.7 * ph);
            float r = length(lf);
            m = 1.0 - smoothstep(rr - 0.06, rr, r);
            th = 0.35 * smoothstep(rr - 0.12 - (1.0 - pc.fo) * 0.25, rr - 0.04, r);
            c = atlasAt(i, tl);
        } else if (mShape == 1) {
            float theta = satan(lf.y, lf.x) + ph;
            float p = pc.shapeVec.x / cos(mod(theta, pc.shapeVec.y) - pc.shapeVec.z);
            float r = length(lf);
            m = 1.0 - smoothstep(0.82 * p - 0.03, 0.82 * p, r);
            th = smoothstep(0.82 * p - 0.1 - (1.0 - pc.fo) * 0.35, 0.82 * p - 0.02, r);
            c = atlasAt(i, tl);
            c.rgb += 0.3 * th * c.a;
        } else if (mShape == 2) {
            float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
            m = abs(lf.y) <= 1.0 ? 1.0 - smoothstep(w - 0.05, w, abs(lf.x)) : 0.0;
            th = 0.25 * smoothstep(w - 0.1, w - 0.02, abs(lf.x));
            c = atlasAt(i, tl);
            c.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
            c.rgb += vec3(0.12, 0.14, 0.05) * exp(-90.0 * lf.x * lf.x) * c.a;
        } else if (mShape == 3) {
            vec2 e = pc.e;
            vec2 q = vec2(dot(d, e), e.x * d.y - e.y * d.x) / sz;
            q.x /= pc.len;
            m = 1.0 - smoothstep(0.85, 1.0, length(q));
            vec3 Y = pc.shapeVec.xyz;
            vec3 N = vec3(0.9 * q, sqrt(max(1.0 - 0.81 * dot(q, q), 0.0)));
            float fr = pow(1.0 - N.z, 3.0);
            vec3 colour = mix(Y * 1.05 + 0.08, env + Y * 0.6 + 0.25, fr) +
                          vec3(1.0) * pow(max(reflect(-Lk, N).z, 0.0), 50.0) * 1.6;
            // A clear body: the colour is not multiplied by its alpha.
            c = vec4(colour, 0.85 + 0.15 * fr);
        } else if (mShape == 4) {
            vec2 l1 = l - pc.shapeVec.xy;
            vec2 l2 = l - pc.shapeVec.zw;
            m = 0.32 * (exp(-2.2 * dot(l, l)) + 0.7 * exp(-3.0 * dot(l1, l1)) +
                        0.6 * exp(-3.5 * dot(l2, l2)));
            c = vec4(unpm(atlasAt(i, clamp(0.15 * l + 0.5, 0.02, 0.98)), vec3(0.5)), 1.0);
            em = mAdditive;
        } else if (mShape == 5) {
            m = (exp(-14.0 * dot(l, l)) +
                 0.5 * (exp(-22.0 * abs(l.x)) * exp(-1.5 * l.y * l.y) +
                        exp(-22.0 * abs(l.y)) * exp(-1.5 * l.x * l.x))) *
                pc.shapeVec.w;
            c = vec4(pc.shapeVec.xyz, 1.0);
            em = 1.0;
        } else if (mShape == 6) {
            vec2 e = pc.e;
            vec2 q = vec2(dot(d, e), e.x * d.y - e.y * d.x) / sz;
            float len = pc.len;
            float along = clamp(q.x / len, -1.0, 0.3);
            // A head with a tail behind it.
            m = exp(-6.0 * q.y * q.y) * smoothstep(-1.0, -0.2, along) *
                (1.0 - smoothstep(0.0, 0.3, q.x / len)) * pc.shapeVec.w;
            c = vec4(pc.shapeVec.xyz, 1.0);
            em = 1.0;
        } else if (mShape == 7) {
            m = 1.0 - smoothstep(0.7, 1.0, length(l));
            c = vec4(pc.shapeVec.xyz, 1.0);
        } else {
            if (pc.extra > 0.5)
                continue;
            vec2 lq = d / sz;
            float M = max(abs(lq.x), abs(lq.y));
            m = M <= 0.7 ? 1.0 : 0.0;
            th = M >= 0.55 ? 0.4 : 0.0;
            c = atlasAt(i, clamp(0.5 * lq + 0.5, 0.02, 0.98));
        }

#ifdef DEBRIS_UNLIT
        // Built for a material whose pieces glow at least half: none is lit.
        const bool lit = false;
#else
        bool lit = em < 0.5 && mShape != 3;
#endif
        if (lit) {
            vec3 A = unpm(c, vec3(0.5));
            float wf = exp(-max(pc.posY - 0.03, 0.0) * 10.0);
            vec3 B = floorLight * 0.25 * wf;
            vec3 L = A * (0.34 + 0.8 * pc.k) * pc.backSide + env * A * 0.45 + B * A;
            // The thickness is in shade.
            L = mix(L, 0.55 * L, th);
            if (shiny)
                L += vec3(1.0) * pc.glint * 0.8;
            c = vec4(min(L, vec3(1.0)) * c.a, c.a);
        }

        // Each piece a little brighter or darker.
        c.rgb *= 0.72 + 0.56 * fract(ph * 3.17);

        if (mShape == 4) {
            m /= pc.extra;
        } else if (mShape == 5) {
            m += 0.18 / (1.0 + 10.0 * dot(l, l));
        }

        // Edges soften into a blur while the piece fades.
        float b = 0.85 * exp(-1.6 * dot(lf, lf));
        m = mix(m, min(m, b) + 0.35 * b, pc.eb) * (1.0 - 0.85 * pc.eb);

        // Near and far pieces a touch out of focus, far ones dimmer.
        m *= 1.0 - 0.35 * clamp(abs(z) * 0.35, 0.0, 0.6);
        if (z > 0.0)
            c.rgb *= 1.0 - clamp(0.18 * z, 0.0, 0.45);

        m *= pc.lifeF;
        if (m <= 0.001)
            continue;

        // Flying at the camera, the piece passes in front of the body.
        bool front = z < -0.05;
        if (em > 0.0) {
            if (front)
                frontGlow += c.rgb * m * em;
            else
                backGlow += c.rgb * m * em;
            c *= 1.0 - em;
        }
        // Later pieces lie over earlier ones.
        c *= m;
        if (front)
            frontLayer = c + frontLayer * (1.0 - c.a);
        else
            backLayer = c + backLayer * (1.0 - c.a);
    } while (words != uvec4(0u));
#endif

    // Read after the walk, so its four values are not live through the loop.
    vec4 f = texture(fxTex, uv);
    vec4 behind = backLayer + glowColour(backGlow) * (1.0 - backLayer.a);
    behind += vec4(0.0, 0.0, 0.0, floorShadow) * (1.0 - behind.a);
    // The performer covers what lies behind.
    vec4 scene = f + behind * (1.0 - f.a);
    vec4 inFront = frontLayer + glowColour(frontGlow) * (1.0 - frontLayer.a);
    vec4 outColour = inFront + scene * (1.0 - inFront.a);
    outColour.a = clamp(outColour.a, 0.0, 1.0);
    fragColor = vec4(clamp(outColour.rgb, vec3(0.0), vec3(outColour.a)), outColour.a);
}
)GLSL";

} // namespace fx::debris
