#pragma once
// A picture with structure everywhere, so that a damaged pass shows in the output.
#include "HostTextures.h"

#include <cstdint>

namespace testing_support {

inline hostkit::Image StructuredPattern(int width, int height) {
    hostkit::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 7);
            p[2] = static_cast<uint8_t>((x ^ y) * 8);
            p[3] = 255;
        }
    return image;
}

} // namespace testing_support
