#pragma once
// What a remote control asks of the live host, in one form for OSC and the keyboard alike.
#include <cstdint>
#include <string>

namespace zyth_live {

struct LiveCommand {
    enum class Kind { SetValue, Bpm, Tap, Look };
    Kind kind = Kind::SetValue;
    uint32_t index = 0; // SetValue: the parameter
    float value = 0;    // SetValue: the host's value; Bpm: beats per minute
    std::string look;   // Look: a plain look name, already checked by LookFolder
};

// The tempo a user may set or tap, in beats per minute.
const float kMinBpm = 20;
const float kMaxBpm = 300;

} // namespace zyth_live
