#pragma once
// Fragment body of the debris look program; it follows "#version 410 core", the shared debris
// GLSL and the piece-look GLSL.
namespace fx::debris {

extern const char kDebrisLookFS[];

} // namespace fx::debris
