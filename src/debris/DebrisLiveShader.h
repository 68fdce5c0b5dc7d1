#pragma once
// Fragment body of the debris live-list program; it follows "#version 410 core" and the shared
// debris GLSL.
namespace fx::debris {

extern const char kDebrisLiveFS[];

} // namespace fx::debris
