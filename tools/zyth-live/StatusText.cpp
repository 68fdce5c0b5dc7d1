/*
 * Turns the show's state into one status line and shortens text to a given width. The two
 * functions share no state: StatusText assembles the line, and FitWords cuts any text by whatever
 * width measure its caller passes in.
 */
#include "StatusText.h"

#include <cstdio>

namespace zyth_live {

namespace {
const char kEllipsis[] = "...";
} // namespace

std::string StatusText(const ShowStatus& status) {
    char gpu[32] = "-";
    if (status.gpuMs >= 0)
        std::snprintf(gpu, sizeof gpu, "%.1f ms", status.gpuMs);
    char rate[32] = "- fps";
    if (status.paused)
        std::snprintf(rate, sizeof rate, "paused");
    else if (status.fps > 0)
        std::snprintf(rate, sizeof rate, "%.0f fps", status.fps);
    return std::string("GPU ") + gpu + " | " + status.renderScale + " | " + rate +
           (status.recording ? " | REC" : "") +
           (status.videoDropped >= 0
                ? " | video " + std::to_string(status.videoDropped) + " dropped"
                : "");
}

std::string FitWords(const std::string& text, float width,
                     const std::function<float(const std::string&)>& measure) {
    if (measure(text) <= width)
        return text;
    // The longest run of whole words that fits with the mark after it.
    std::string best;
    // Each space ends a candidate: "one two three" tries "one..." and then "one two...", and stops
    // at the first that is too wide, which relies on longer text not measuring narrower.
    for (size_t end = text.find(' '); end != std::string::npos; end = text.find(' ', end + 1)) {
        const size_t last = text.find_last_not_of(' ', end);
        if (last == std::string::npos)
            continue;
        const std::string words = text.substr(0, last + 1) + kEllipsis;
        if (measure(words) > width)
            break;
        best = words;
    }
    if (!best.empty())
        return best;
    std::string part;
    for (size_t n = 1; n < text.size() && measure(text.substr(0, n) + kEllipsis) <= width; ++n)
        part = text.substr(0, n) + kEllipsis;
    // The mark comes back even when it alone is wider than `width`, so the result can still
    // overflow.
    return part.empty() ? std::string(kEllipsis) : part;
}

} // namespace zyth_live
