#pragma once
// The two things zyth-render does with a module: describe it, and render through it.
#include "Errors.h"
#include "FrameSize.h"
#include "HostProfile.h"
#include "HostSession.h"
#include "HostTextures.h"
#include "LookFile.h"
#include "OutputPattern.h"
#include "Overwrite.h"
#include "Video.h"

#include <optional>
#include <string>
#include <vector>

namespace zyth_render {

// The longest render, in frames.
const int kMaxFrames = 100000;

// Frames per second of stills and the dancer when --fps does not say.
const double kDefaultFps = 60;

// Frames per second of a stream on standard input when --fps does not say, as ffmpeg
// assumes for a stream without a rate.
const double kPipeFps = 25;

struct RenderRequest {
    std::string modulePath;
    std::string input;                // an image or video file, a sequence, or kSyntheticDancer
    zyth_media::OutputPattern images; // where the frames go, unless `video`
    int startNumber = 1;              // of the first file of a sequence
    zyth_media::Overwrite overwrite = zyth_media::Overwrite::Ask;
    double startSeconds = 0; // where a video input starts
    bool loop = false;       // a video input plays again from `startSeconds` when it ends
    std::optional<zyth_media::VideoFormat> video; // then into this file
    std::string videoPath;
    std::optional<zyth_media::FrameSize> size; // default: the input's size, 640x360 for the dancer
    std::optional<int> frames; // default: from `duration`, `keysEnd`, the video's length, or 1
    std::optional<double> duration;
    std::optional<double> keysEnd; // the last key of a keys file: the default length ends there
    std::optional<double> fps;     // default: the video's rate, else kDefaultFps
    double bpm = 120;
    std::vector<std::string> assignments; // NAME=VALUE
    std::vector<std::string> keys;        // T:NAME=VALUE
    // A recorded show's frames: when there are any, they are the render's frames.
    std::vector<hostkit::RecordedFrame> recorded;
    std::string contactSheet;                                             // a .png, or empty
    const hostkit::HostProfile* profile = &hostkit::DefaultHostProfile(); // how the host calls
};

// An image file into *picture; kSyntheticDancer leaves it empty, as its frames are made at
// the render size. kExitUsage with *error for an unknown source or an unreadable file.
ExitStatus ReadInput(const std::string& input, hostkit::Image* picture, std::string* error);

// Sends every NAME=VALUE to the session's instances: kExitUsage on a bad one (nothing sent),
// kExitFailed when the module refuses one. *shown gets one "name = value" line per setting.
ExitStatus ApplySettings(hostkit::HostSession& session, const std::vector<std::string>& texts,
                         std::vector<std::string>* shown, std::string* error);

// Prints the identity and parameter table; returns the exit status.
int RunInfo(const std::string& modulePath);

// Validates everything, then renders and writes; returns the exit status.
int RunRender(const RenderRequest& request);

} // namespace zyth_render
