#pragma once
// Fragment body of the debris render programs; it follows "#version 410 core", the shared debris
// GLSL and the piece-look GLSL.
namespace fx::debris {

extern const char kDebrisRenderFS[];

} // namespace fx::debris
