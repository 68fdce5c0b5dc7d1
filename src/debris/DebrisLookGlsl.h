#pragma once
// GLSL shared by the debris look program and the render program: what the render pass draws of a
// piece that is the same at every pixel, computed from the piece's state, and the table the look
// program stores it in. It follows "#version 410 core" and the shared debris GLSL.
namespace fx::debris {

extern const char kDebrisLookGlsl[];

} // namespace fx::debris
