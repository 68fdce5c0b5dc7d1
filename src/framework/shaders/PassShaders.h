#pragma once
// The framework's own passes. Each fragment body below compiles as FixedPass(body), after the
// shared prelude, and pairs with kPassThroughVertex, whose varying `uv` runs 0..1 over the
// target.
#include "gpu/PassPrelude.h"

namespace fx {

extern const char kMaskFS[];               // mask coverage and luminance of the current input
extern const char kBlurFS[];               // separable small and large blur of the mask
extern const char kFieldStabiliseFS[];     // temporal smoothing of the mask field
extern const char kPhysicsDerivativesFS[]; // the tracking signal's per-texel derivatives
extern const char kPhysicsFS[];            // optical flow, body velocity and the inertial spring
extern const char kInertiaFS[];            // low-pass of the spring displacement for large outputs
extern const char kCopyFS[];               // plain copy, used by the render-scale blit
extern const char kInputStabiliseFS[];     // temporal smoothing of a keyed input's alpha
extern const char kInputTexelsDefine[];    // its variant for an input of the target's size
extern const char kMotionHistoryFS[];      // field-size motion and its fading history
extern const char kRevealTrailFS[];        // full-size motion trail for the motion reveal
extern const char kEchoCopyFS[];           // the visible input stretched over an echo slot

} // namespace fx
