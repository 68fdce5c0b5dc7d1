#pragma once
// Fragment body of the debris render program; it follows "#version 410 core" and the shared
// debris GLSL.
namespace fx::debris {

extern const char kDebrisRenderFS[];

} // namespace fx::debris
