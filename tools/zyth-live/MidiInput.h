#pragma once
// MIDI control changes from every input port RtMidi finds, queued for the window's thread. No
// port, or no MIDI system at all, is not an error: the live host runs without.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;

namespace zyth_live {

struct ControlChange {
    int channel = 0; // 0 .. 15
    int controller = 0;
    int value = 0;
};

class MidiInput {
public:
    MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;
    // Closes the ports, and with them RtMidi's thread, before the queue goes.
    ~MidiInput();

    // Opens every input port; a line for standard output says what was found.
    std::string Open();
    std::vector<ControlChange> Take();
    // Called on RtMidi's thread with each control change.
    void Push(const ControlChange& change);

private:
    std::mutex mutex;
    std::vector<ControlChange> received;
    std::vector<std::unique_ptr<RtMidiIn>> ports;
};

} // namespace zyth_live
