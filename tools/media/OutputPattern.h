#pragma once
// Where the frames go: one file, or one file per frame through a %d pattern.
#include "ImageIO.h"

#include <optional>
#include <string>

namespace zyth_media {

class OutputPattern {
public:
    // A path in which '%' appears only as "%%" (a percent sign) or in at most one frame-number
    // conversion %d, %Nd or %0Nd (N 1 .. 9), ending in .png, .jpg or .jpeg. Otherwise *error
    // says what is allowed.
    static std::optional<OutputPattern> Parse(const std::string& text, std::string* error);

    // With a conversion every frame gets its own file; without, only the last frame is written.
    bool IsSequence() const { return sequence; }
    // Expanded here rather than by printf, so user text is never a format string.
    std::string PathFor(int frame) const;
    ImageFormat Format() const { return format; }

private:
    std::string prefix, suffix;
    bool sequence = false;
    bool zeroPad = false;
    int width = 0;
    ImageFormat format = ImageFormat::Png;
};

} // namespace zyth_media
