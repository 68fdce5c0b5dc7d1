#pragma once
// Fragment body of the debris atlas program; it follows "#version 410 core" and the shared
// debris GLSL.
namespace fx::debris {

extern const char kDebrisAtlasFS[];

} // namespace fx::debris
