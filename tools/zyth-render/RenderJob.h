#pragma once
// The two things zyth-render does with a module: describe it, and render through it.
#include "Errors.h"
#include "FrameSize.h"
#include "HostTextures.h"
#include "OutputPattern.h"

#include <optional>
#include <string>
#include <vector>

namespace zyth_render {

// The input that needs no file.
inline const char kSyntheticDancer[] = "synthetic:dancer";

struct RenderRequest {
    std::string modulePath;
    std::string input; // an image file or kSyntheticDancer
    OutputPattern output;
    std::optional<FrameSize> size; // default: the image's size, 640x360 for the dancer
    int frames = 1;
    double fps = 60;
    double bpm = 120;
    std::vector<std::string> assignments; // NAME=VALUE
};

// An image file into *picture; kSyntheticDancer leaves it empty, as its frames are made at
// the render size. kExitUsage with *error for an unknown source or an unreadable file.
ExitStatus ReadInput(const std::string& input, hostkit::Image* picture, std::string* error);

// Prints the identity and parameter table; returns the exit status.
int RunInfo(const std::string& modulePath);

// Validates everything, then renders and writes; returns the exit status.
int RunRender(const RenderRequest& request);

} // namespace zyth_render
