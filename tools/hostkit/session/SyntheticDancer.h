#pragma once
// A moving figure made in memory, so demos and tests need no media files.
#include "HostTextures.h"

namespace hostkit {

// The input name that stands for the dancer, and the size it is made at unless told.
inline const char kSyntheticDancer[] = "synthetic:dancer";
const int kDancerWidth = 640, kDancerHeight = 360;

// A figure dancing in place at `seconds`: arms swinging at 1 Hz, body swaying left and right.
// Shaded colours with anti-aliased edges over full transparency; premultiplied, bottom row
// first. The same arguments always give the same picture.
Image DancerFrame(int width, int height, double seconds);

} // namespace hostkit
