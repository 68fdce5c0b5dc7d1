#pragma once
// The show's output as it is played, into a video file through ffmpeg, on a thread of its own:
// the show hands each new frame over and never waits. Frames are written at a steady rate by
// their time in the show, each frame of the file the last picture shown in its time, held
// until the next; when the encoder falls behind and the queue is full, a frame is dropped
// from the file (the one before it held longer) and counted, and the projector goes on.
#include "FrameSize.h"
#include "HostTextures.h"
#include "Video.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace zyth_live {

class VideoRecording {
public:
    // Frames a second of the file.
    static constexpr double kRate = 30;
    // Frames waiting for the encoder, at most: a second's worth holds the show's memory
    // bounded when the encoder stalls.
    static constexpr size_t kQueued = 30;

    VideoRecording() = default;
    VideoRecording(const VideoRecording&) = delete;
    VideoRecording& operator=(const VideoRecording&) = delete;
    virtual ~VideoRecording();

    // Opens the file and starts the writer; *error is one line.
    bool Start(const std::string& path, zyth_media::FrameSize size, std::string* error);
    bool Started() const { return thread.joinable(); }
    // A new frame of the show, shown from `seconds` of the show's clock on. False when the
    // queue was full and a frame was dropped from the file.
    bool Push(hostkit::Image picture, double seconds);
    // Writes what is queued, holds the last frame until `seconds`, and ends the file.
    bool Finish(double seconds, std::string* error);
    long Dropped() const;
    long Written() const;
    // Why the file stopped being written, once it did; empty while it is written.
    std::string Failure() const;

protected:
    // The file's end of the writer; a test stands in for ffmpeg here.
    virtual bool Open(const std::string& path, zyth_media::FrameSize size, std::string* error);
    virtual bool WriteFrame(const hostkit::Image& picture, std::string* error);
    virtual bool Close(std::string* error);

private:
    struct Frame {
        hostkit::Image picture;
        long tick = 0; // the file's frame where it starts
    };
    void WriteQueued();
    // Writes the last picture up to `tick`, then `frame` from there; false once writing failed.
    bool WriteUpTo(long tick, const hostkit::Image* next);

    zyth_media::VideoWriter writer;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Frame> queue;
    bool finishing = false;
    long finalTick = 0;
    double firstSeconds = -1;
    hostkit::Image newest; // the last frame handed over, not queued yet
    long newestTick = 0;
    long dropped = 0;
    long written = 0;
    hostkit::Image last;
    std::string failure;
};

} // namespace zyth_live
