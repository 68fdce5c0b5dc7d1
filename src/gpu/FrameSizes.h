#pragma once
// Size rules of the frame pipeline. Rounding is to the nearest integer, halves away from zero.
namespace fx {

constexpr int kFieldWidth = 480;
constexpr double kInertiaPrecomputePixels = 4000000.0;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
};

int RoundHalfAway(double value);

// max(16, round(480 * max(1, h) / max(1, w))), but never above the GL's largest texture side:
// outputs more than about 34 times taller than wide would ask for more.
int FieldHeight(int renderWidth, int renderHeight, int maxTextureSize);

// The scale for a Render_Scale option index (already rounded) and a viewport; "Auto" and any
// unknown index pick the automatic scale.
float RenderScale(int option, double viewportWidth, double viewportHeight);

// Viewport times the scale, each side at least 16.
Size InternalRenderSize(int viewportWidth, int viewportHeight, float scale);

// Internal sizes above 4,000,000 pixels low-pass the inertia once per frame.
bool UsesInertiaPrecompute(const Size& internal);

// Size of the stabilised input: the host's picture (not the texture it lies in), limited to
// the internal render size while the render scale is below 0.999.
Size StabilisationSize(int pictureWidth, int pictureHeight, float scale, const Size& internal);

// Echo and state sizes: the viewport times the scale, each side at least 8, capped at
// 2,073,600 pixels.
Size ScaledMemorySize(int viewportWidth, int viewportHeight, float scale);

// Pre-pass size: never below 720 lines on larger outputs, full size on outputs of 720 lines
// or fewer, capped at the pixel budget (at least 4096); a fixed size replaces the rule.
Size PreSize(const Size& internal, int internalHeightBeforeFloor, float preScale,
             double pixelBudget, int fixedWidth, int fixedHeight);

// When width x height exceeds the cap, both sides shrink by the same factor, truncated, each
// kept at least 8.
Size CapPixels(Size size, double maxPixels);

// Share of the new value the edge smoothing takes per frame: 1 - (0.9 e)^(60 step), or 1 when
// e is at most 0.001. Normalised to 60 frames a second.
float EdgeSmoothingShare(float edgeSmooth, float frameStep);

} // namespace fx
