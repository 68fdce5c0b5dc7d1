/*
 * Opens a port object for each input the system reports and turns what arrives on RtMidi's thread
 * into queued messages and error lines. The free callbacks get the MidiInput as their void pointer
 * and hand over through Push and PushError; Take and TakeErrors swap the filled vectors out for
 * the caller. One mutex guards both vectors.
 */
#include "MidiInput.h"

#include <RtMidi.h>

#include <chrono>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace zyth_live {

namespace {
const size_t kMaxQueued = 4096;

void receive(double, std::vector<unsigned char>* bytes, void* input) {
    // Stamped on arrival, on the clock the window's thread reads too.
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (!bytes)
        return;
    // Parsed before the lock is taken: notes and other unused messages come back as nullopt and
    // cost no queue space.
    if (std::optional<MidiMessage> message = ReadMidiMessage(*bytes, now))
        static_cast<MidiInput*>(input)->Push(*message);
}

void reportError(RtMidiError::Type type, const std::string& text, void* input) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        static_cast<MidiInput*>(input)->PushError("MIDI: " + text);
}

// Without the ALSA sequencer, ALSA would print its own lines on standard error when RtMidi
// opens it; that is simply no MIDI here.
bool sequencerPresent() {
#if defined(__linux__)
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
#else
    return true;
#endif
}
} // namespace

// Defined here because the header only declares RtMidiIn, and the vector of unique_ptr needs the
// complete type to destroy its ports.
MidiInput::MidiInput() = default;
MidiInput::~MidiInput() {
    ports.clear();
}

std::string MidiInput::Open() {
    if (!sequencerPresent())
        return "MIDI: no MIDI device";
    // The probe is constructed before it has an error callback, so a failure there arrives as an
    // exception and becomes the returned line.
    try {
        RtMidiIn probe;
        probe.setErrorCallback(reportError, this);
        const unsigned int count = probe.getPortCount();
        std::string names;
        for (unsigned int i = 0; i < count; ++i) {
            auto port = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, "zyth-live");
            port->setErrorCallback(reportError, this);
            // Set before openPort, so that no early message lands in RtMidi's own queue, which
            // nothing here reads.
            port->setCallback(receive, this);
            // RtMidi leaves out timing messages unless asked: the clock is one.
            port->ignoreTypes(true, false, true);
            port->openPort(i, "zyth-live in");
            names += (names.empty() ? "" : ", ") + probe.getPortName(i);
            ports.push_back(std::move(port));
        }
        return count ? "MIDI: listening to " + names : "MIDI: no input port";
    } catch (const RtMidiError& error) {
        return "MIDI: not available (" + error.getMessage() + ")";
    }
}

std::vector<MidiMessage> MidiInput::Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<MidiMessage> taken;
    taken.swap(received);
    return taken;
}

std::vector<std::string> MidiInput::TakeErrors() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> taken;
    taken.swap(errors);
    return taken;
}

void MidiInput::PushError(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    if (errors.size() < kMaxQueued)
        errors.push_back(line);
}

void MidiInput::Push(const MidiMessage& message) {
    std::lock_guard<std::mutex> lock(mutex);
    // A full queue drops the newcomer and keeps the older messages, so memory stays bounded while
    // Take is not called.
    if (received.size() < kMaxQueued)
        received.push_back(message);
}

} // namespace zyth_live
