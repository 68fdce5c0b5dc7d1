#pragma once
#include "sdk/ffglex/GL.h"

namespace ffglex {

// True when name is a live texture object whose target is GL_TEXTURE_2D, which is all a host
// may hand in as a frame's input, on a core or a compatibility profile. Raises no GL error,
// takes none of the host's and leaves the bindings as they were. Without glBindTextures (GL
// 4.4 or ARB_multi_bind) every live texture counts as 2D.
bool IsLive2DTexture(GLuint name);

// True when the live 2D texture name holds an image at its base level, the level a sampler
// without mipmaps reads: without one the texture reads as nothing whatever the sampler. Leaves
// the bindings as they were and raises no GL error.
bool HasBaseLevelImage(GLuint name);

} // namespace ffglex
