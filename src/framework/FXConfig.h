#pragma once
// What an effect may ask of the framework, set before the framework set-up runs.
namespace fx {

struct FXConfig {
    int echoCount = 0;         // 0..4; 0 = no echo history
    float echoScale = 0.5f;    // echo size relative to the host viewport
    float echoInterval = 0.1f; // seconds between captures without a Delay parameter
    bool preEnabled = false;
    float preScale = 0.5f; // relative to the internal render size
    double prePixelBudget = 1036800.0;
    int preFixedWidth = 0; // above 0: the pre target has exactly this size (RGBA32F)
    int preFixedHeight = 0;
    bool stateEnabled = false;
    float stateScale = 1.0f; // relative to the host viewport
    int stateIterations = 1;
    bool brandOverlay = false;
};

} // namespace fx
