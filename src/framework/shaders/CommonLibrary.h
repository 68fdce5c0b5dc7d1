#pragma once

namespace fx {

// The GLSL vocabulary every effect-derived program is compiled with: framework uniforms and
// their clamped accessors, space helpers, hashes and noise, mask rule, colour ramp,
// premultiplied compositing and body-physics helpers. Expects the standard header and the
// parameter uniforms (Scope, Mask_Source, Luma_Key, Inertia) to be declared before it.
extern const char kCommonLibrary[];

} // namespace fx
