/*
 * Moves pictures between image files and the host's form. Files hold straight alpha with the top
 * row first, while hostkit::Image holds premultiplied colour with the bottom row first.
 * FromFileRows and ToFileRows convert both properties at once, and the file functions put stb's
 * decoding and encoding around them.
 */
#include "ImageIO.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <stb_image.h>
#include <stb_image_write.h>

namespace zyth_media {

namespace {
const int kJpegQuality = 95;

// Adding 127 rounds to the nearest step instead of down.
uint8_t premultiply(uint8_t c, uint8_t a) {
    return static_cast<uint8_t>((c * a + 127) / 255);
}

// The round trip is not exact: 200 at alpha 128 is stored as 100 and comes back as 199. Colour
// under zero alpha is lost and returns as black. The limit of 255 catches colour larger than its
// alpha.
uint8_t unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0)
        return 0;
    return static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
}

// Files store the top row first; the host's pictures the bottom row first.
void flipRows(std::vector<uint8_t>& rgba, int width, int height) {
    const size_t stride = static_cast<size_t>(width) * 4;
    // The middle row of an odd height stays where it is.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba.begin() + top * stride, rgba.begin() + (top + 1) * stride,
                         rgba.begin() + bottom * stride);
}
} // namespace

// straight must hold width * height * 4 bytes of RGBA. They are copied, so the caller may free
// them afterwards.
hostkit::Image FromFileRows(int width, int height, const uint8_t* straight) {
    hostkit::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(straight, straight + static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            image.rgba[i + c] = premultiply(image.rgba[i + c], image.rgba[i + 3]);
    flipRows(image.rgba, width, height);
    return image;
}

std::vector<uint8_t> ToFileRows(const hostkit::Image& image, bool keepAlpha) {
    std::vector<uint8_t> rows = image.rgba;
    for (size_t i = 0; i < rows.size(); i += 4) {
        if (!keepAlpha) {
            rows[i + 3] = 255; // premultiplied colour is the picture over black
            continue;
        }
        // Alpha is left as it is, so the three colours are divided by the same stored value.
        for (size_t c = 0; c < 3; ++c)
            rows[i + c] = unpremultiply(rows[i + c], rows[i + 3]);
    }
    flipRows(rows, image.width, image.height);
    return rows;
}

// Goes by the extension alone, in any case: "shot.PNG" is a PNG. A path with another extension or
// none gives no format.
std::optional<ImageFormat> FormatForPath(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png")
        return ImageFormat::Png;
    if (extension == ".jpg" || extension == ".jpeg")
        return ImageFormat::Jpeg;
    return std::nullopt;
}

std::optional<hostkit::Image> ReadImageFile(const std::string& path, std::string* error) {
    int width = 0, height = 0, channels = 0;
    // The 4 asks stb for RGBA whatever the file holds; a file without alpha gets 255, which
    // premultiplying leaves unchanged. The pointer frees the pixels once FromFileRows has copied
    // them.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(path.c_str(), &width, &height, &channels, 4), stbi_image_free);
    if (!pixels) {
        *error = "cannot read input \"" + path + "\" (" + stbi_failure_reason() +
                 "); expected a PNG or JPEG file, or synthetic:dancer";
        return std::nullopt;
    }
    return FromFileRows(width, height, pixels.get());
}

bool WriteImageFile(const hostkit::Image& image, const std::string& path, ImageFormat format,
                    std::string* error) {
    std::vector<uint8_t> straight = ToFileRows(image);
    // Cleared first so that an error left by some earlier call is not reported as the reason; it
    // may still be 0 after a failure, and then the message gives no reason.
    errno = 0;
    int written = format == ImageFormat::Png
                      ? stbi_write_png(path.c_str(), image.width, image.height, 4, straight.data(),
                                       image.width * 4)
                      : stbi_write_jpg(path.c_str(), image.width, image.height, 4, straight.data(),
                                       kJpegQuality);
    if (!written) {
        *error = "cannot write \"" + path + "\"";
        if (errno != 0)
            *error += std::string(": ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace zyth_media
