#pragma once
#include "frameloop/FXBase.h"

// Invert-and-glow: luminance, optionally inverted and contrast-shaped, through one of four
// palettes, with a glow where a blurred copy of the picture is bright.
class IMAG_Negalume : public FXBase {
public:
    IMAG_Negalume();
};
