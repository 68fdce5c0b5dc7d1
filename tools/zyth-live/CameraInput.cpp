/*
 * Recognises a camera by its prefix and turns the rest of the name into ffmpeg's arguments, once
 * the device path has passed the tests.
 */
#include "CameraInput.h"

#include <filesystem>

namespace zyth_live {

namespace {
const char kPrefix[] = "v4l2:";
const char kDevices[] = "/dev/";
} // namespace

bool IsCamera(const std::string& input) {
    return input.rfind(kPrefix, 0) == 0;
}

std::optional<std::vector<std::string>> CameraInput(const std::string& input, std::string* error) {
    const std::string device = IsCamera(input) ? input.substr(sizeof kPrefix - 1) : "";
    const std::string devices = kDevices;
    // Normalising rewrites "." and ".." parts and doubled slashes: "/dev/../tmp/x" becomes
    // "/tmp/x", differs from the input and is refused.
    const bool plain = std::filesystem::path(device).lexically_normal().string() == device;
    if (device.rfind(devices, 0) != 0 || device.size() == devices.size() || device.back() == '/' ||
        !plain) {
        *error = "camera \"" + input + "\": the device must be an absolute path under /dev, " +
                 "e.g. v4l2:/dev/video0";
        return std::nullopt;
    }
    return std::vector<std::string>{"-f", "v4l2", "-i", device};
}

} // namespace zyth_live
