#pragma once
// The live input, made or decoded ahead on a worker thread at the source's own rate: the
// synthetic dancer, a still image, or a clip or image sequence through ffmpeg, looped unless
// told not to (then its last frame holds); or a
// camera through ffmpeg, taken as its pictures come. One frame waits at a time; a newer one
// replaces it, so a slow module drops frames rather than falling behind.
#include "FrameSize.h"
#include "HostTextures.h"
#include "StreamReader.h"
#include "Video.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zyth_live {

class InputFeed {
public:
    InputFeed() = default;
    InputFeed(const InputFeed&) = delete;
    InputFeed& operator=(const InputFeed&) = delete;
    ~InputFeed();

    // Checks the source and starts the worker; `size` is the dancer's. A clip starts at
    // `startSeconds` and, when `loop`, plays again from its start after its end. *error is
    // one line.
    bool Start(const std::string& input, zyth_media::FrameSize size, double startSeconds, bool loop,
               std::string* error);
    // A stream of unknown length from ffmpeg's input options (a camera's), named `name` in
    // messages; returns once its first picture came, or with *error when none came within
    // `patience`.
    bool StartStream(const std::string& name, const std::vector<std::string>& ffmpegInput,
                     std::chrono::milliseconds patience, std::string* error);
    // The source's picture size (the dancer's: `size`).
    zyth_media::FrameSize Size() const { return size; }
    // The newest frame, when one came since the last call, with its time in the clip (the
    // dancer's time; 0 for a still or a camera).
    bool Take(hostkit::Image* picture, double* clipSeconds = nullptr);
    // A paused feed holds its frame and its place in the clip.
    void SetPaused(bool paused);
    // What stopped the worker, or empty.
    std::string Error();

private:
    void Run();
    void RunStream();
    void Put(hostkit::Image picture, double clipSeconds);
    bool WaitFor(double seconds); // false when stopping

    std::string input;
    zyth_media::FrameSize size;
    double rate = 60;
    double startSeconds = 0;
    bool loop = true;
    zyth_media::VideoInfo video; // what ffprobe found, once: each loop only restarts ffmpeg
    zyth_media::StreamReader stream;
    bool streaming = false;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    hostkit::Image waiting;
    double waitingAt = 0;
    bool fresh = false;
    bool paused = false;
    bool stopping = false;
    std::string error;
};

} // namespace zyth_live
