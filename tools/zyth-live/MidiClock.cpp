#include "MidiClock.h"

#include <cmath>

namespace zyth_live {

namespace {
// Half a beat of pulses gives a tempo; fewer would follow one late pulse's jitter.
const size_t kFewestPulses = MidiClock::kPulsesPerBeat / 2 + 1;
// A pause this long between pulses is a new clock, not a slow one.
const double kGapSeconds = 0.5;
} // namespace

bool MidiClock::Apply(const MidiMessage& message, double now, Tempo& tempo) {
    switch (message.kind) {
    case MidiMessage::Kind::Start:
        running = true;
        position = 0;
        return false;
    case MidiMessage::Kind::Continue:
        running = true;
        return false;
    case MidiMessage::Kind::Stop:
        running = false;
        return false;
    case MidiMessage::Kind::Control:
        return false;
    case MidiMessage::Kind::Clock:
        break;
    }
    if (running && position++ % (4 * kPulsesPerBeat) == 0)
        tempo.StartBar(now);
    if (!pulses.empty() && message.seconds - pulses.back() > kGapSeconds)
        pulses.clear();
    pulses.push_back(message.seconds);
    if (pulses.size() > kPulsesPerBeat + 1)
        pulses.pop_front();
    if (pulses.size() < kFewestPulses)
        return false;
    const double beat =
        (pulses.back() - pulses.front()) / static_cast<double>(pulses.size() - 1) * kPulsesPerBeat;
    if (!(beat > 0))
        return false;
    // To a tenth of a BPM, so that a clock's jitter does not change the tempo at every pulse.
    const float bpm = static_cast<float>(std::round(600.0 / beat) / 10.0);
    if (bpm == tempo.Bpm())
        return false;
    tempo.SetBpm(bpm, now);
    return true;
}

} // namespace zyth_live
