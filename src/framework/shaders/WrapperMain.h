#pragma once

namespace fx {

// The framework's own main around the effect (renamed fxMainZyth): inertia displacement
// before it, Studio 3D relighting, motion reveal and brand overlay after it, each compiled
// in by its FX_ switch.
extern const char kWrapperMain[];

} // namespace fx
