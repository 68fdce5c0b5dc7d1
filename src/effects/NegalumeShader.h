#pragma once

namespace fx {

// The invert-and-glow effect's fragment source: helper block, the NGLM palette and main.
extern const char kNegalumeShader[];

} // namespace fx
