/*
 * Splits an output name into the text before its frame number, the number's form and the text
 * after it, and puts them together again for a given frame. Parse makes one pass over the text and
 * then picks the image format from the expanded path of frame 0, so it depends on PathFor.
 */
#include "OutputPattern.h"

namespace zyth_media {

std::optional<OutputPattern> OutputPattern::Parse(const std::string& text, std::string* error) {
    OutputPattern pattern;
    auto reject = [&](const std::string& why) {
        *error = "bad --out \"" + text + "\": " + why +
                 "; use one %d, %Nd or %0Nd (N 1 .. 9) for the frame number and %% for a "
                 "percent sign";
        return std::nullopt;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // Literal text goes to the suffix once a conversion has been seen: "a%%b%03d.png" gives
        // prefix "a%b" and suffix ".png".
        std::string& literal = pattern.sequence ? pattern.suffix : pattern.prefix;
        if (text[i] != '%') {
            literal += text[i];
            continue;
        }
        size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            literal += '%';
            i = j;
            continue;
        }
        bool zeroPad = j < text.size() && text[j] == '0';
        if (zeroPad)
            ++j;
        int width = 0;
        // One digit at most, so "%12d" is rejected at the '2'.
        if (j < text.size() && text[j] >= '1' && text[j] <= '9')
            width = text[j++] - '0';
        if (j >= text.size() || text[j] != 'd')
            return reject("'%' at position " + std::to_string(i + 1) + " starts no %d conversion");
        if (pattern.sequence)
            return reject("more than one %d");
        pattern.sequence = true;
        pattern.zeroPad = zeroPad;
        pattern.width = width;
        i = j;
    }
    std::optional<ImageFormat> format = FormatForPath(pattern.PathFor(0));
    if (!format) {
        *error = "bad --out \"" + text +
                 "\": expected a .png, .jpg or .jpeg file name, or a .mp4, .mov or .webm video";
        return std::nullopt;
    }
    pattern.format = *format;
    return pattern;
}

std::string OutputPattern::PathFor(int frame) const {
    if (!sequence)
        return prefix;
    std::string number = std::to_string(frame);
    // The width is a minimum: "%03d" turns 7 into "007" and leaves 1234 as it is.
    if (static_cast<int>(number.size()) < width)
        number.insert(0, static_cast<size_t>(width) - number.size(), zeroPad ? '0' : ' ');
    return prefix + number + suffix;
}

} // namespace zyth_media
