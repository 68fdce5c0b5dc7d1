#include "MidiInput.h"

#include <RtMidi.h>

namespace zyth_live {

namespace {
const size_t kMaxQueued = 4096;

void receive(double, std::vector<unsigned char>* bytes, void* input) {
    // A control change: status 0xB0 | channel, controller, value.
    if (!bytes || bytes->size() != 3 || ((*bytes)[0] & 0xF0) != 0xB0)
        return;
    static_cast<MidiInput*>(input)->Push(
        {(*bytes)[0] & 0x0F, (*bytes)[1] & 0x7F, (*bytes)[2] & 0x7F});
}

void ignoreError(RtMidiError::Type, const std::string&, void*) {}
} // namespace

MidiInput::MidiInput() = default;
MidiInput::~MidiInput() {
    ports.clear();
}

std::string MidiInput::Open() {
    try {
        RtMidiIn probe;
        probe.setErrorCallback(ignoreError, nullptr);
        const unsigned int count = probe.getPortCount();
        std::string names;
        for (unsigned int i = 0; i < count; ++i) {
            auto port = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, "zyth-live");
            port->setErrorCallback(ignoreError, nullptr);
            port->setCallback(receive, this);
            port->openPort(i, "zyth-live in");
            names += (names.empty() ? "" : ", ") + probe.getPortName(i);
            ports.push_back(std::move(port));
        }
        return count ? "MIDI: listening to " + names : "MIDI: no input port";
    } catch (const RtMidiError& error) {
        return "MIDI: not available (" + error.getMessage() + ")";
    }
}

std::vector<ControlChange> MidiInput::Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<ControlChange> taken;
    taken.swap(received);
    return taken;
}

void MidiInput::Push(const ControlChange& change) {
    std::lock_guard<std::mutex> lock(mutex);
    if (received.size() < kMaxQueued)
        received.push_back(change);
}

} // namespace zyth_live
