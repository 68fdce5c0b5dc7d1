#pragma once
// A camera named on the command line as "v4l2:DEVICE", turned into ffmpeg's input options.
#include <optional>
#include <string>
#include <vector>

namespace zyth_live {

// Does `input` name a camera ("v4l2:...").
bool IsCamera(const std::string& input);

// ffmpeg's input options for the camera `input` names. The device must be an absolute path
// under /dev, written plainly (no "." or ".." parts), so that neither an option nor another
// file can pass for it; otherwise nothing, and *error says what is expected.
std::optional<std::vector<std::string>> CameraInput(const std::string& input, std::string* error);

} // namespace zyth_live
