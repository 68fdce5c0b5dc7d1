#pragma once
// Fragment body of the debris binning program; it follows "#version 410 core" and the shared
// debris GLSL.
namespace fx::debris {

extern const char kDebrisBinFS[];

} // namespace fx::debris
