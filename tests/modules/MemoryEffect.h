#pragma once
// A test-only framework effect that switches on echo history, the pre-pass and the state
// passes, and shows what they hold.
#include "frameloop/FXBase.h"

enum MemoryProbe { kEchoAges = 0, kEchoSlots, kState, kPre, kMemorySizes, kPreOver255 };

struct MemorySettings {
    int echoCount = 4;
    int stateIterations = 2;
    int preFixedWidth = 0, preFixedHeight = 0;
    bool delayParameter = true;
};

// The effect's fragment source, with the fxPre and fxState its pre-pass and state passes draw.
extern const char kMemoryShader[];

class MemoryEffect : public FXBase {
public:
    explicit MemoryEffect(const MemorySettings& settings = {});
};
