#pragma once
#include "sdk/ffglex/GL.h"

namespace ffglex {

// True when name is a live texture object whose target is GL_TEXTURE_2D, which is all a host
// may hand in as a frame's input. Raises no GL error of its own on a GL with a target query.
bool IsLive2DTexture(GLuint name);

} // namespace ffglex
