#pragma once

namespace fx {

// Guarded versions of pow, sqrt, log, log2, atan, normalize and smoothstep. Placed ahead of
// the call-guarded text so these bodies keep calling the real built-ins.
extern const char kSafeMathShims[];

} // namespace fx
