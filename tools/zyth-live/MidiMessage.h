#pragma once
// The MIDI messages the live host uses, read from the bytes of one message as a MIDI port
// hands them over: control changes, and the clock with its start, continue and stop.
#include <optional>
#include <vector>

namespace zyth_live {

struct ControlChange {
    int channel = 0; // 0 .. 15
    int controller = 0;
    int value = 0;
};

struct MidiMessage {
    enum class Kind {
        Control,
        Clock,    // 0xF8: 24 a quarter note
        Start,    // 0xFA: from the top; the next clock is the first beat
        Continue, // 0xFB: on from where it stopped
        Stop,     // 0xFC
    };
    Kind kind = Kind::Control;
    ControlChange change; // for Control
    double seconds = 0;   // when it arrived, on the steady clock
};

// Anything else (notes, active sensing, system exclusive, a message cut short) is nullopt.
std::optional<MidiMessage> ReadMidiMessage(const std::vector<unsigned char>& bytes, double seconds);

} // namespace zyth_live
