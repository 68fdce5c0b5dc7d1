#pragma once
// Holds back a log line that repeats: a refused call on every frame would otherwise write a
// line 60 times a second for as long as the host goes on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglex {

class LogThrottle {
public:
    // Each line goes out at most once per interval; the lines remembered are bounded, the one
    // shown longest ago forgotten first.
    static constexpr double kInterval = 10.0;
    static constexpr std::size_t kRemembered = 64;

    // The text to write for `line` at `now` (seconds): the line itself, followed by the count
    // of its repeats held back since it was last written; nothing when it is held back.
    std::optional<std::string> Admit(const std::string& line, double now);

private:
    struct Seen {
        std::string line;
        double shown;
        uint32_t held;
    };
    std::vector<Seen> seen; // the one shown longest ago first
};

} // namespace ffglex
