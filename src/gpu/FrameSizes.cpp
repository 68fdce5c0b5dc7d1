/*
 * Works out render, field and buffer sizes by plain arithmetic, with no state kept between calls.
 * Scaled sides go through RoundHalfAway and are then raised to a minimum, so a degenerate product
 * still gives a usable side. Pixel caps are applied last, through CapPixels.
 */
#include "gpu/FrameSizes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fx {

// Sizes come from host-supplied viewports; anything beyond int saturates instead of
// overflowing the conversion.
int RoundHalfAway(double value) {
    double rounded = std::round(value);
    // Written as a negated comparison so that NaN, which fails every ordering test, also returns
    // here instead of reaching the cast.
    if (!(rounded > static_cast<double>(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

int FieldHeight(int renderWidth, int renderHeight, int maxTextureSize) {
    double w = std::max(1, renderWidth);
    double h = std::max(1, renderHeight);
    // A 1920 x 1080 render gives 480 * 1080 / 1920 = 270 lines.
    return std::min(std::max(16, RoundHalfAway(kFieldWidth * h / w)), std::max(16, maxTextureSize));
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
    // Reductions of 8 percent or less per side are skipped, so up to about 9.8 million pixels stay
    // at full scale. 5120 x 2880 gives 0.75.
    return c < 0.92 ? static_cast<float>(c) : 1.0f;
}

Size InternalRenderSize(int viewportWidth, int viewportHeight, float scale) {
    return {std::max(16, RoundHalfAway(viewportWidth * static_cast<double>(scale))),
            std::max(16, RoundHalfAway(viewportHeight * static_cast<double>(scale)))};
}

bool UsesInertiaPrecompute(const Size& internal) {
    return static_cast<double>(internal.width) * internal.height > kInertiaPrecomputePixels;
}

Size StabilisationSize(int pictureWidth, int pictureHeight, float scale, const Size& internal) {
    Size size{std::max(1, pictureWidth), std::max(1, pictureHeight)};
    if (scale < 0.999f) {
        size.width = std::min(size.width, internal.width);
        size.height = std::min(size.height, internal.height);
    }
    return size;
}

Size CapPixels(Size size, double maxPixels) {
    double pixels = static_cast<double>(size.width) * size.height;
    if (pixels <= maxPixels)
        return size;
    // The square root spreads the excess over both sides: 3840 x 2160 against 2073600 is 4 times
    // too many, so each side halves to 1920 x 1080.
    double factor = 1.0 / std::sqrt(pixels / maxPixels);
    return {std::max(8, static_cast<int>(size.width * factor)),
            std::max(8, static_cast<int>(size.height * factor))};
}

Size ScaledMemorySize(int viewportWidth, int viewportHeight, float scale) {
    Size size{std::max(8, RoundHalfAway(viewportWidth * static_cast<double>(scale))),
              std::max(8, RoundHalfAway(viewportHeight * static_cast<double>(scale)))};
    return CapPixels(size, 2073600.0);
}

Size PreSize(const Size& internal, int internalHeightBeforeFloor, float preScale,
             double pixelBudget, int fixedWidth, int fixedHeight) {
    // Only the width selects the fixed size; it is returned as given, without minimum or cap.
    if (fixedWidth > 0)
        return {fixedWidth, fixedHeight};
    double s = preScale;
    // With 1920 x 1080 and preScale 0.5, 540 lines would be too few, so s becomes 2/3 and the
    // result 1280 x 720. The pixel cap below can still go under 720 lines.
    if (internalHeightBeforeFloor > 720) {
        if (internal.height * s < 720.0)
            s = 720.0 / internal.height;
    } else if (s < 1.0) {
        s = 1.0;
    }
    Size size{std::max(8, RoundHalfAway(internal.width * s)),
              std::max(8, RoundHalfAway(internal.height * s))};
    return CapPixels(size, std::max(4096.0, pixelBudget));
}

float EdgeSmoothingShare(float edgeSmooth, float frameStep) {
    if (!(edgeSmooth > 0.001f))
        return 1.0f;
    // The kept share is raised to the number of 60 Hz frames elapsed. For edgeSmooth 0.5, one 1/60
    // s step takes 0.55; one 1/30 s step takes 0.7975, the same as two shorter steps.
    return static_cast<float>(1.0 - std::pow(0.9 * edgeSmooth, 60.0 * frameStep));
}

} // namespace fx
