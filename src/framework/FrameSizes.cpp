/*
 * Turns viewport sizes, options and frame times into pass sizes and blend shares by plain
 * arithmetic, keeping no state.
 */
#include "framework/FrameSizes.h"

#include <algorithm>
#include <cmath>

namespace fx {

int RoundHalfAway(double value) {
    return static_cast<int>(std::round(value));
}

int FieldHeight(int renderWidth, int renderHeight) {
    double w = std::max(1, renderWidth);
    double h = std::max(1, renderHeight);
    return std::max(16, RoundHalfAway(kFieldWidth * h / w));
}

float RenderScale(int option, double w, double h) {
    switch (option) {
    case 1:
        return 1.0f;
    case 2:
        return 0.75f;
    case 3:
        return 0.5f;
    default:
        break;
    }
    if (w * h <= 1.0)
        return 1.0f;
    double c = std::sqrt(8294400.0 / (w * h)); // brings the pixel count down to 3840 x 2160
    // A cut of less than 8 percent per side is not taken: 4000 x 2250 gives c = 0.96 and stays at
    // full size, while 7680 x 4320 gives 0.5.
    return c < 0.92 ? static_cast<float>(c) : 1.0f;
}

Size InternalRenderSize(int viewportWidth, int viewportHeight, float scale) {
    return {std::max(16, RoundHalfAway(viewportWidth * static_cast<double>(scale))),
            std::max(16, RoundHalfAway(viewportHeight * static_cast<double>(scale)))};
}

bool UsesInertiaPrecompute(const Size& internal) {
    return static_cast<double>(internal.width) * internal.height > kInertiaPrecomputePixels;
}

float EdgeSmoothingShare(float edgeSmooth, float frameStep) {
    if (!(edgeSmooth > 0.001f))
        return 1.0f;
    // The exponent ties smoothing to time, not frame rate: with edgeSmooth 0.8, a step of 1/60
    // gives 0.28 and one of 1/30 gives 0.48, the same as two short steps.
    return static_cast<float>(1.0 - std::pow(0.9 * edgeSmooth, 60.0 * frameStep));
}

} // namespace fx
