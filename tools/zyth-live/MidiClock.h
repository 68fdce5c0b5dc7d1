#pragma once
// Tempo from a MIDI clock: 24 pulses a quarter note. The tempo follows the pulses of the
// last beat whenever they come; while the clock runs (after start or continue, until stop)
// its position counts on, and each fourth beat from a start begins a bar, so the bar phase
// sent as beat info falls where the clock's bars do. A stop leaves the show playing at the
// last tempo.
#include "MidiMessage.h"
#include "Tempo.h"

#include <deque>

namespace zyth_live {

class MidiClock {
public:
    static constexpr int kPulsesPerBeat = 24;

    // Applies a clock message to `tempo` at `now` of the tempo's clock, where the message
    // arrived; true when it changed the BPM.
    bool Apply(const MidiMessage& message, double now, Tempo& tempo);

private:
    std::deque<double> pulses; // the arrival times of the last beat's pulses
    bool running = false;
    long position = 0; // pulses since the start
};

} // namespace zyth_live
