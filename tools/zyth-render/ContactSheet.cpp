/*
 * Picks evenly spaced frame numbers, lays their cells out in a grid, and draws a shrunken picture
 * and a time label for each into one RGB buffer that is saved as a PNG. The constructor fixes the
 * indices, the layout and the buffer size, so later calls only fill in pixels. The caller asks
 * Wants about a frame number before passing that frame to Add, and calls Write last. Cells that
 * never got a frame keep the background grey.
 */
#include "ContactSheet.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <stb_easy_font.h>
#include <stb_image_write.h>

namespace zyth_render {

namespace {
const int kThumbWidth = 240;
const int kGap = 8;
const int kLabelHeight = 20;
// stb's easy font: glyphs about this many pixels tall, 16 bytes a quad corner.
const int kGlyphHeight = 7;
const size_t kCornerBytes = 16;
const uint8_t kBackground = 32;
const uint8_t kText = 220;
// Transparent parts of a frame show this checkerboard, as image editors do.
const int kCheckerPixels = 8;
const uint8_t kCheckerLight = 102, kCheckerDark = 76;
const size_t kFontBufferBytes = 64 * 1024;
} // namespace

std::vector<int> SheetFrames(int frames) {
    const int cells = std::min(frames, kSheetMaxCells);
    std::vector<int> indices;
    // 100 frames in 12 cells are 99 / 11 = 9 apart: 0, 9, 18 and so on to 99. Cells never
    // outnumber frames, so the indices strictly increase, which the binary searches in Wants and
    // Add need. A single cell is handled apart because cells - 1 would be a zero divisor.
    for (int c = 0; c < cells; ++c)
        indices.push_back(cells == 1 ? 0
                                     : static_cast<int>(std::lround(static_cast<double>(c) *
                                                                    (frames - 1) / (cells - 1))));
    return indices;
}

SheetLayout LayoutSheet(zyth_media::FrameSize frame, int cells) {
    SheetLayout layout;
    layout.columns = std::max(1, std::min(cells, kSheetColumns));
    // Rounds up: 5 cells in 4 columns take (5 + 3) / 4 = 2 rows.
    layout.rows = (cells + layout.columns - 1) / layout.columns;
    // Small frames are not enlarged. The height keeps the proportions, so 1920x1080 becomes
    // 240x135, and a very wide frame still gets one row.
    layout.thumb.width = std::min(frame.width, kThumbWidth);
    layout.thumb.height =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(frame.height) *
                                                 layout.thumb.width / frame.width)));
    layout.labelHeight = kLabelHeight;
    layout.gap = kGap;
    layout.sheet.width = kGap + layout.columns * (layout.thumb.width + kGap);
    layout.sheet.height = kGap + layout.rows * (layout.thumb.height + kLabelHeight + kGap);
    return layout;
}

// layout is computed from indices and pixels from layout. Members initialise in the order the
// class declares them, so those three must stay declared in this order.
ContactSheet::ContactSheet(zyth_media::FrameSize frameSize, int frames, double framesPerSecond)
    : frame(frameSize), fps(framesPerSecond), indices(SheetFrames(frames)),
      layout(LayoutSheet(frameSize, static_cast<int>(indices.size()))),
      pixels(static_cast<size_t>(layout.sheet.width) * layout.sheet.height * 3, kBackground) {}

bool ContactSheet::Wants(int index) const {
    return std::binary_search(indices.begin(), indices.end(), index);
}

void ContactSheet::Add(int index, const hostkit::Image& image) {
    // The index must be one that Wants accepts; another would land in some other frame's cell or
    // past the last one.
    const int cell =
        static_cast<int>(std::lower_bound(indices.begin(), indices.end(), index) - indices.begin());
    const int x0 = layout.CellX(cell), y0 = layout.CellY(cell);
    const zyth_media::FrameSize thumb = layout.thumb;
    // Each thumbnail pixel is the mean of the frame's pixels it covers (premultiplied, so
    // colour and coverage average together), laid over the checkerboard.
    for (int ty = 0; ty < thumb.height; ++ty) {
        const int top = ty * frame.height / thumb.height;
        // Reducing 1080 rows to 135, row ty covers source rows 8 * ty to 8 * ty + 7. The max keeps
        // the span from being empty, so n below is never zero.
        const int bottom = std::max(top + 1, (ty + 1) * frame.height / thumb.height);
        for (int tx = 0; tx < thumb.width; ++tx) {
            const int left = tx * frame.width / thumb.width;
            const int right = std::max(left + 1, (tx + 1) * frame.width / thumb.width);
            double sum[4] = {0, 0, 0, 0};
            for (int y = top; y < bottom; ++y) {
                // y counts from the top while the frame stores its bottom row first, hence the
                // flip.
                const uint8_t* row =
                    &image.rgba[(static_cast<size_t>(frame.height - 1 - y) * frame.width) * 4];
                for (int x = left; x < right; ++x)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += row[x * 4 + c];
            }
            const double n = static_cast<double>(bottom - top) * (right - left);
            const bool light = ((tx / kCheckerPixels) + (ty / kCheckerPixels)) % 2 == 0;
            const double checker = light ? kCheckerLight : kCheckerDark;
            uint8_t* out =
                &pixels[(static_cast<size_t>(y0 + ty) * layout.sheet.width + x0 + tx) * 3];
            // The colour is already premultiplied, so it is added as it stands and the
            // checkerboard fills the uncovered share: alpha 51 lets 1 - 51 / 255 = 0.8 of it
            // through.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(std::lround(
                    std::clamp(sum[c] / n + checker * (1 - sum[3] / n / 255), 0.0, 255.0)));
        }
    }

    // The label: time and frame number, drawn from the font's quads.
    char label[64];
    std::snprintf(label, sizeof label, "%.2f s  #%d", index / fps, index);
    std::vector<char> quads(kFontBufferBytes);
    const int count =
        stb_easy_font_print(0, 0, label, nullptr, quads.data(), static_cast<int>(quads.size()));
    const int textTop = y0 + thumb.height + (kLabelHeight - kGlyphHeight) / 2;
    for (int q = 0; q < count; ++q) {
        float corners[4][2];
        for (int v = 0; v < 4; ++v)
            std::memcpy(corners[v], &quads[static_cast<size_t>(q * 4 + v) * kCornerBytes],
                        sizeof corners[v]);
        // Corners 0 and 2 lie diagonally opposite, so they bound the quad's rectangle.
        const int qx0 = static_cast<int>(corners[0][0]), qy0 = static_cast<int>(corners[0][1]);
        const int qx1 = static_cast<int>(corners[2][0]), qy1 = static_cast<int>(corners[2][1]);
        // Cut off at the thumbnail's right edge, so a long label on a narrow frame stays out of
        // the next cell.
        for (int y = textTop + qy0; y < textTop + qy1; ++y)
            for (int x = x0 + 2 + qx0; x < x0 + 2 + qx1 && x < x0 + thumb.width; ++x)
                if (y >= 0 && y < layout.sheet.height)
                    std::memset(&pixels[(static_cast<size_t>(y) * layout.sheet.width + x) * 3],
                                kText, 3);
    }
}

bool ContactSheet::Write(const std::string& path, std::string* error) const {
    // Cleared first, so that a reason left over from an earlier call is not added to this error.
    errno = 0;
    if (stbi_write_png(path.c_str(), layout.sheet.width, layout.sheet.height, 3, pixels.data(),
                       layout.sheet.width * 3))
        return true;
    *error = "cannot write \"" + path + "\"";
    if (errno != 0)
        *error += std::string(": ") + std::strerror(errno);
    return false;
}

} // namespace zyth_render
