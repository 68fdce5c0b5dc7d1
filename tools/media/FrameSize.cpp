/*
 * Converts between a frame size and its "WxH" text, rejecting malformed or out-of-range sides with
 * one shared message.
 */
#include "FrameSize.h"

namespace zyth_media {

namespace {
// Digits only: no sign, space or exponent slips through; five digits exceed kMaxSide anyway.
std::optional<int> side(const std::string& digits) {
    // The length limit also keeps the sum below at 99999 or less, so it cannot overflow an int.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxSide)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<FrameSize> ParseFrameSize(const std::string& text, std::string* error) {
    // Splits at the first x. A second one, as in "640x360x2", lands in the height and fails the
    // digit test; a missing side is empty and fails too.
    size_t x = text.find_first_of("xX");
    if (x != std::string::npos) {
        std::optional<int> width = side(text.substr(0, x));
        std::optional<int> height = side(text.substr(x + 1));
        if (width && height)
            return FrameSize{*width, *height};
    }
    *error = "bad --size \"" + text + "\": expected WxH with each side 1 .. " +
             std::to_string(kMaxSide) + ", e.g. 640x360";
    return std::nullopt;
}

std::string FormatFrameSize(FrameSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

} // namespace zyth_media
