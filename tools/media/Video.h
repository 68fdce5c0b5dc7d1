#pragma once
// Video files in and out through ffmpeg's command-line tools, as raw RGBA frames on pipes.
#include "FrameSize.h"
#include "HostTextures.h"
#include "Subprocess.h"

#include <optional>
#include <string>
#include <vector>

namespace zyth_media {

// Frames per second as a number and as ffmpeg reads it ("30000/1001", "24", "12.5").
struct FrameRate {
    double value = 0;
    std::string text;
};

// A number of frames per second written so that ffmpeg reads the same value back.
FrameRate RateFromNumber(double fps);

// The one-line advice when ffmpeg's tools are not on PATH.
std::string FfmpegMissing(const std::string& tool);

// One line of ffmpeg's standard error without the "[mov @ 0x55d0...] " context of the
// component speaking, which means nothing to a user.
std::string FfmpegMessage(std::string line);

// What the input holds, from ffprobe.
struct VideoInfo {
    FrameSize size;
    FrameRate rate;
    int frames = 0;    // the video stream's packets, one per frame
    std::string codec; // ffmpeg's name of it
};

// Is `input` read through ffmpeg: anything but synthetic sources and single PNG or JPEG
// files. A name with a '%' is an image sequence (f%04d.png).
bool ReadsThroughFfmpeg(const std::string& input);

// False with one line in *error when ffprobe is missing or cannot read the file.
bool ProbeVideo(const std::string& input, std::optional<double> fps, VideoInfo* info,
                std::string* error);

// Decodes the first video stream as straight RGBA, top row first, at its own size; with `fps`
// resampled to that rate (an image sequence is read at that rate instead); from
// `startSeconds` into it.
class VideoReader {
public:
    bool Start(const std::string& input, const VideoInfo& info, std::optional<double> fps,
               double startSeconds, std::string* error);
    // The next frame, premultiplied, bottom row first; false after the last.
    bool Next(hostkit::Image* picture);
    // Stops ffmpeg, whether or not it has sent everything.
    void Stop();
    // What ffmpeg complained of, once stopped.
    std::string Error();

private:
    Subprocess ffmpeg;
    std::string input;
    FrameSize size;
    std::vector<uint8_t> buffer;
};

enum class VideoFormat { Mp4, Mov, Webm, NutPipe };

// The name of standard input or output: "-".
const char kPipeName[] = "-";

// By extension, case-insensitive: .mp4 (H.264, yuv420p), .mov (ProRes 4444 with alpha),
// .webm (VP9 with alpha); "-" is a NUT stream of raw RGBA (straight alpha) on standard
// output, which ffmpeg and ffplay read from a pipe as it is.
std::optional<VideoFormat> VideoFormatForPath(const std::string& path);

// Encodes frames into `path`. The file is written beside it under a temporary name and takes
// its own name only when Finish succeeds, so a failed render leaves nothing behind.
class VideoWriter {
public:
    VideoWriter() = default;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    // Removes the unfinished file.
    ~VideoWriter();

    bool Start(const std::string& path, VideoFormat format, FrameSize size, const FrameRate& rate,
               std::string* error);
    // A premultiplied, bottom-row-first picture of the writer's size.
    bool Write(const hostkit::Image& picture, std::string* error);
    // Ends the stream so ffmpeg completes the container, then gives the file its name.
    bool Finish(std::string* error);

private:
    Subprocess ffmpeg;
    std::string path, partial;
    VideoFormat format = VideoFormat::Mp4;
    std::vector<uint8_t> buffer;
};

} // namespace zyth_media
