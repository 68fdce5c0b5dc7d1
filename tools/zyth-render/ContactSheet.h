#pragma once
// --contact-sheet: evenly spaced frames of a render in a grid, each labelled with its time.
#include "FrameSize.h"
#include "HostTextures.h"

#include <string>
#include <vector>

namespace zyth_render {

constexpr int kSheetMaxCells = 12;
constexpr int kSheetColumns = 4;

// The frames shown for a render of `frames`: the first, the last and evenly between, at most
// kSheetMaxCells, in order.
std::vector<int> SheetFrames(int frames);

// Where the cells lie; pixel rows count from the top.
struct SheetLayout {
    int columns = 0, rows = 0;
    zyth_media::FrameSize thumb; // each frame, scaled down to at most kThumbWidth wide
    int labelHeight = 0;         // the strip under each frame holding its time
    int gap = 0;                 // around and between the cells
    zyth_media::FrameSize sheet;
    // The top-left pixel of cell `cell`'s picture.
    int CellX(int cell) const { return gap + (cell % columns) * (thumb.width + gap); }
    int CellY(int cell) const {
        return gap + (cell / columns) * (thumb.height + labelHeight + gap);
    }
};

SheetLayout LayoutSheet(zyth_media::FrameSize frame, int cells);

class ContactSheet {
public:
    ContactSheet(zyth_media::FrameSize frame, int frames, double fps);
    // Whether frame `index` is one of the sheet's; if so Add it.
    bool Wants(int index) const;
    // A premultiplied, bottom-row-first frame, shown over a checkerboard where transparent.
    void Add(int index, const hostkit::Image& frame);
    // An opaque PNG of the frames added so far (all of them unless the render stopped early).
    bool Write(const std::string& path, std::string* error) const;

private:
    zyth_media::FrameSize frame;
    double fps;
    std::vector<int> indices;
    SheetLayout layout;
    std::vector<uint8_t> pixels; // RGB, top row first
};

} // namespace zyth_render
