#pragma once
// GPU time of the frame's pass groups, switched on by FX_PASS_TIMES at module load. Every
// 30 rendered frames of the process it writes the average of each group to standard error.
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
    // Ends the running slot's query, if any, and begins slot i.
    static void Begin(PassSlot slot);
    // Ends the running query, waits for every pending result and every 30th frame writes the
    // line, followed by "render scale S internal WxH" for this frame, so a bench can tell what
    // size the module drew at.
    static void Report(float renderScale, int internalWidth, int internalHeight);
};

} // namespace diagnostics
