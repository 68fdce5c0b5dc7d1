#pragma once
// The OSC address space of the live host, read from a message already unpacked by the OSC
// library, so every check is testable without a socket:
//   /zyth/NAME f   a parameter: a number in its range, or for an option its index or label (s)
//   /zyth/bpm f    the tempo, 20 .. 300
//   /zyth/tap      a tap of the tempo button
//   /zyth/look s   load a look by its plain name from the looks folder
#include "Host.h"
#include "LiveCommand.h"

#include <optional>
#include <string>
#include <vector>

namespace zyth_live {

// One argument of a message: its OSC type tag and its value as a number or a text.
struct OscArgument {
    char type = 'f';
    double number = 0;
    std::string text;
};

// The command, or nothing with *error one line naming what was wrong with the message.
std::optional<LiveCommand> ReadOscMessage(const std::string& address,
                                          const std::vector<OscArgument>& arguments,
                                          const std::vector<hostkit::ParamInfo>& params,
                                          std::string* error);

} // namespace zyth_live
