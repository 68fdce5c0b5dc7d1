#pragma once
// GPU time of the frame's pass groups, switched on by FX_PASS_TIMES at module load. Every
// 30 rendered frames of the process it writes the average of each group to standard error.
// Process-wide and unguarded: instances render one at a time on the host's thread.
namespace diagnostics {

enum PassSlot { kStab = 0, kFields, kHist, kPre, kState, kMain, kBlit, kDebris, kPassSlotCount };

class PassTimer {
public:
    static bool Enabled();
    // Ends the running slot's query, if any, and begins slot i.
    static void Begin(PassSlot slot);
    // Ends the running query, waits for every pending result and writes the line every 30th
    // frame.
    static void Report();
};

} // namespace diagnostics
