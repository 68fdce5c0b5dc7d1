#include "host/Thumbnail.h"

#include <cstddef>
#include <memory>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

// The PNG's bytes, written into a source file at build time from src/host/Thumbnail.png.
extern const unsigned char kThumbnailPng[];
extern const size_t kThumbnailPngSize;

namespace {

struct DecodedThumbnail {
    PluginThumbnail picture;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

DecodedThumbnail decode() {
    DecodedThumbnail decoded;
    int width = 0, height = 0, channels = 0;
    decoded.pixels.reset(stbi_load_from_memory(kThumbnailPng, static_cast<int>(kThumbnailPngSize),
                                               &width, &height, &channels, 4));
    if (decoded.pixels) {
        decoded.picture.width = static_cast<uint32_t>(width);
        decoded.picture.height = static_cast<uint32_t>(height);
        decoded.picture.rgba = decoded.pixels.get();
    }
    return decoded;
}

} // namespace

const PluginThumbnail* NegalumeThumbnail() {
    // Decoded once per process, on the first host that asks; the static's initialisation is
    // safe against hosts asking from two threads.
    static const DecodedThumbnail s_thumbnail = decode();
    return s_thumbnail.picture.rgba ? &s_thumbnail.picture : nullptr;
}
