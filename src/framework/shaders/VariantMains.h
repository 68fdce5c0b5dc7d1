#pragma once

namespace fx {

// Pieces of the pre-pass and state-pass programs, built from the unedited effect source.
// Each header goes in front of the shims; each main follows the library and the effect.
extern const char kPreHeader[];
extern const char kStateHeader[];
extern const char kPreMain[];
extern const char kStateMain[];

} // namespace fx
