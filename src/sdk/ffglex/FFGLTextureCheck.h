#pragma once
#include "sdk/ffglex/GL.h"

namespace ffglex {

// True when name is a live texture object whose target is GL_TEXTURE_2D, which is all a host
// may hand in as a frame's input. Raises no GL error and takes none of the host's. Without the
// target query (GL 4.5 or ARB_direct_state_access) every live texture counts as 2D.
bool IsLive2DTexture(GLuint name);

// True when the live 2D texture name holds an image at its base level, the level a sampler
// without mipmaps reads: without one the texture reads as nothing whatever the sampler. Leaves
// the bindings as they were and raises no GL error.
bool HasBaseLevelImage(GLuint name);

} // namespace ffglex
