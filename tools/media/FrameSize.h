#pragma once
// The render size given as "WxH".
#include <optional>
#include <string>

namespace zyth_media {

// The largest side any GL implementation offers for one texture; the context in use may allow
// less, which the session checks once it has one.
constexpr int kMaxSide = 32768;

struct FrameSize {
    int width = 0;
    int height = 0;
};

// "WxH" (or "WXH") with each side 1 .. kMaxSide; otherwise *error says what is expected.
std::optional<FrameSize> ParseFrameSize(const std::string& text, std::string* error);

// "WxH".
std::string FormatFrameSize(FrameSize size);

} // namespace zyth_media
