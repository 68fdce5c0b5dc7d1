#include "sdk/ffglex/LogThrottle.h"

#include <algorithm>

namespace ffglex {

std::optional<std::string> LogThrottle::Admit(const std::string& line, double now) {
    auto it = std::find_if(seen.begin(), seen.end(),
                           [&line](const Seen& entry) { return entry.line == line; });
    uint32_t held = 0;
    if (it != seen.end()) {
        // A clock that went back lets the line through rather than hold it for long.
        if (now >= it->shown && now - it->shown < kInterval) {
            ++it->held;
            return std::nullopt;
        }
        held = it->held;
        seen.erase(it);
    } else if (seen.size() >= kRemembered) {
        seen.erase(seen.begin());
    }
    seen.push_back({line, now, 0});
    if (held == 0)
        return line;
    return line + " (" + std::to_string(held) + " repeats held back)";
}

} // namespace ffglex
