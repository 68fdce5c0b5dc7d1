#pragma once

namespace fx {

// Relighting of the common library: vol3D / vol3DPM (relief on an effect's own colour),
// rimTube3 (lit tube along the silhouette) and make3DPM (the wrapper's Studio 3D pass).
// Appended to kCommonLibrary, whose accessors and helpers it uses.
extern const char kStudio3D[];

} // namespace fx
