/*
 * Keeps a BPM and a bar start, which SetBpm moves so that the phase carries on through a tempo
 * change.
 */
#include "Tempo.h"

#include "LiveCommand.h"

#include <algorithm>
#include <cmath>

namespace zyth_live {

namespace {
const double kRunGap = 2.0; // seconds without a tap that end a run
} // namespace

void Tempo::SetBpm(float value, double now) {
    const float phase = BarPhase(now);
    bpm = std::clamp(value, kMinBpm, kMaxBpm);
    barStart = now - phase * 240.0 / bpm;
}

void Tempo::Tap(double now) {
    if (now - lastTap > kRunGap || now < lastTap) {
        taps = 0;
        firstTap = now;
        barStart = now;
    }
    lastTap = now;
    // Three taps at 0, 0.5 and 1 s span two intervals: 60 * 2 / 1 = 120 BPM.
    if (++taps >= 2)
        SetBpm(static_cast<float>(60.0 * (taps - 1) / (now - firstTap)), now);
}

float Tempo::BarPhase(double now) const {
    const double bars = (now - barStart) * bpm / 240.0;
    return static_cast<float>(bars - std::floor(bars));
}

} // namespace zyth_live
