#pragma once
// zyth-render --bench: the module's cost per frame beside the cheapest full-frame pass a host
// can draw, and the module's own GPU time per pass group.
#include "Errors.h"
#include "FrameSize.h"
#include "HostTextures.h"

#include <string>
#include <vector>

namespace zyth_render {

const zyth_media::FrameSize kBenchSize{1280, 720};
const int kBenchFrames = 60;

struct BenchRequest {
    std::string modulePath;
    std::string input; // an image file or kSyntheticDancer
    zyth_media::FrameSize size = kBenchSize;
    int frames = kBenchFrames;            // timed, after the warm-up
    std::vector<std::string> assignments; // NAME=VALUE
};

// Renders, times and prints the table; returns the exit status.
int RunBench(const BenchRequest& request);

// The request's picture: its input read, or the dancer's first frame at the request's size.
ExitStatus ReadBenchPicture(const BenchRequest& request, hostkit::Image* picture,
                            std::string* error);
// The host's input texture holding the picture and its output at the request's size, on the
// current context; false with *error saying so.
bool CreateBenchSurfaces(const BenchRequest& request, const hostkit::Image& picture,
                         hostkit::HostTexture* input, hostkit::HostFramebuffer* target,
                         std::string* error);

} // namespace zyth_render
