#pragma once

namespace ffgl {

// Initialises the GL entry-point loader once per process, on the first call with a current
// context. Returns false on that and every later call when the loader failed.
bool LoadGLEntryPointsOnce();

} // namespace ffgl
