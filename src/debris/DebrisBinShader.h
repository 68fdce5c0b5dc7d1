#pragma once
// Fragment body of the debris binning program; it follows "#version 410 core" and the shared
// debris GLSL.
namespace fx::debris {

// The bins are a grid of this many screen tiles over the render pass's output.
constexpr int kBinColumns = 32;
constexpr int kBinRows = 18;

extern const char kDebrisBinFS[];

} // namespace fx::debris
