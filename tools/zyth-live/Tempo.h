#pragma once
// The live host's tempo: a BPM and where the bar started, so the bar phase it sends as beat
// info follows taps. Times are seconds of the host's clock.
namespace zyth_live {

class Tempo {
public:
    float Bpm() const { return bpm; }
    // Keeps the bar phase continuous across the change; values outside 20 .. 300 are clamped.
    void SetBpm(float value, double now);
    // A tap on the beat. The first tap of a run (none in the last 2 s) starts a bar; from the
    // second on, the tempo is the mean interval of the run's taps.
    void Tap(double now);
    // A bar begins at `now`, at the tempo as it is.
    void StartBar(double now) { barStart = now; }
    // Where in the bar `now` falls, 0 .. 1, four beats a bar.
    float BarPhase(double now) const;

private:
    float bpm = 120;
    double barStart = 0;
    double firstTap = 0, lastTap = -1e9;
    int taps = 0;
};

} // namespace zyth_live
