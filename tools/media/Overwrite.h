#pragma once
// Whether an output that already exists may be replaced: -y says always, -n never; without
// either a terminal is asked, as ffmpeg asks, and a run without one stops.
#include <string>
#include <vector>

namespace zyth_media {

enum class Overwrite { Ask, Always, Never };

// True when every one of `paths` is free to write: absent, or may be replaced under `policy`.
// Otherwise false with one line in *error, and nothing touched. Asks on standard error and
// reads the answer from standard input only when that is a terminal, once for all of them.
bool MayWrite(const std::vector<std::string>& paths, Overwrite policy, std::string* error);

} // namespace zyth_media
