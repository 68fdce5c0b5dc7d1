#pragma once
// The debris atlas and render passes computed on the CPU from their formulas, pixel by pixel,
// for comparison with what the GPU draws. Pictures are 8-bit RGBA as the GPU stores them and
// are sampled bilinearly with clamped edges, like the GL targets.
#include "debris/DebrisRenderPass.h"

#include <array>
#include <vector>

namespace debris_model {

using Rgba = std::array<float, 4>;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> texels; // rows from the bottom, each channel a multiple of 1/255

    Picture() = default;
    Picture(int width, int height) : width(width), height(height), texels(width * height) {}
    Rgba& At(int x, int y) { return texels[static_cast<size_t>(y) * width + x]; }
    const Rgba& At(int x, int y) const { return texels[static_cast<size_t>(y) * width + x]; }
    // Rounds every channel to 8 bits, as the upload does.
    void Quantise();
    Rgba Sample(float u, float v) const;
    std::vector<unsigned char> Bytes() const;
};

// One piece's sixteen state values.
struct Piece {
    float pos[2] = {0.5f, 0.5f};
    float vel[2] = {0.f, 0.f};
    float life = 0.f, grav = 0.f, ang = 0.f, spin = 0.f;
    float size = 0.02f, sd = 0.f, spawned = 0.f, lifeS = 1.f;
    float z = 0.f, vz = 0.f, tilt = 0.f, tspd = 0.f;
};

struct Scene {
    Picture effect;          // fxTex
    Picture atlas{384, 256}; // atlasTex
    std::vector<Piece> pieces = std::vector<Piece>(96);
    float lastDt = 1.f / 60.f;
    float aspect = 1.f;
    float ptime = 0.f;
    fx::debris::DebrisMaterial look{}; // of which the render pass reads the look
};

float H21(float a, float b);

// The render pass's output at uv. *unstable is set when the pixel lies on a hard edge (a blink
// threshold or a pixel shape's border) within float noise, where GPU and CPU may decide apart.
Rgba RenderPixel(const Scene& scene, float u, float v, bool* unstable);

// The atlas pass's output at an atlas texel.
Rgba AtlasTexel(const Scene& scene, const Picture& previousAtlas, int x, int y);

} // namespace debris_model
