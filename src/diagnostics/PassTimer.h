#pragma once
// GPU time of the frame's pass groups, switched on by FX_PASS_TIMES at module load, from GPU
// timestamps. Every 30 rendered frames of the process it writes the average of each group to
// standard error.
// Process-wide; threads that each render on a context of their own may share it.
namespace diagnostics {

// In frame order. Field analysis covers the mask field, motion history and body physics.
enum PassSlot {
    kInputStabilisationSlot = 0,
    kFieldAnalysisSlot,
    kEchoCaptureSlot,
    kPrePassSlot,
    kStatePassesSlot,
    kMainPassSlot,
    kBlitSlot,
    kDebrisSlot,
    kPassSlotCount
};

class PassTimer {
public:
    // Slot i begins here, and the slot before it ends.
    static void Begin(PassSlot slot);
    // Ends the last slot, waits for the frame's timestamps and every 30th frame writes the
    // line, followed by "render scale S internal WxH" for this frame, so a bench can tell what
    // size the module drew at.
    static void Report(float renderScale, int internalWidth, int internalHeight);
};

} // namespace diagnostics
