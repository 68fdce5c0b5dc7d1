#pragma once
// Image files to and from the host's premultiplied, bottom-row-first pictures.
#include "HostTextures.h"

#include <optional>
#include <string>

namespace zyth_media {

enum class ImageFormat { Png, Jpeg };

// Straight RGBA, top row first, as files and ffmpeg hold pictures, to the host's picture.
hostkit::Image FromFileRows(int width, int height, const uint8_t* straight);

// The host's picture as straight RGBA, top row first. Without alpha the picture is laid over
// black and made opaque, as a format without alpha shows it.
std::vector<uint8_t> ToFileRows(const hostkit::Image& image, bool keepAlpha = true);

// By extension, case-insensitive: .png, .jpg, .jpeg.
std::optional<ImageFormat> FormatForPath(const std::string& path);

// An 8-bit PNG or JPEG (16-bit samples are reduced), premultiplied, bottom row first. An RGBA
// PNG keeps its alpha; other files are opaque.
std::optional<hostkit::Image> ReadImageFile(const std::string& path, std::string* error);

// Un-premultiplied (rgb / a, rounded; rgb 0 where a is 0), top row first. JPEG drops alpha.
bool WriteImageFile(const hostkit::Image& image, const std::string& path, ImageFormat format,
                    std::string* error);

} // namespace zyth_media
