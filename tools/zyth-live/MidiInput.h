#pragma once
// MIDI control changes and the clock from every input port RtMidi finds, queued for the
// window's thread. No port, or no MIDI system at all, is not an error: the live host runs
// without.
#include "MidiMessage.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;

namespace zyth_live {

class MidiInput {
public:
    MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;
    // Closes the ports, and with them RtMidi's thread, before the queue goes.
    ~MidiInput();

    // Opens every input port; a line for standard output and the panel says what was found.
    std::string Open();
    std::vector<MidiMessage> Take();
    // RtMidi's complaints since the last call, one line each.
    std::vector<std::string> TakeErrors();
    // Called on RtMidi's thread with each message, and each complaint.
    void Push(const MidiMessage& message);
    void PushError(const std::string& line);

private:
    std::mutex mutex;
    std::vector<MidiMessage> received;
    std::vector<std::string> errors;
    std::vector<std::unique_ptr<RtMidiIn>> ports;
};

} // namespace zyth_live
