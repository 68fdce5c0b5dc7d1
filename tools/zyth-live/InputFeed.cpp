#include "InputFeed.h"

#include "CameraInput.h"
#include "ImageIO.h"
#include "SyntheticDancer.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace zyth_live {

namespace {
using Clock = std::chrono::steady_clock;

// A camera takes a moment to start; one that sends nothing for this long is not coming.
const std::chrono::milliseconds kFirstPictureWithin{10000};
} // namespace

InputFeed::~InputFeed() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (streaming)
        stream.Interrupt();
    if (worker.joinable())
        worker.join();
}

bool InputFeed::Start(const std::string& source, zyth_media::FrameSize dancerSize, double start,
                      bool looping, std::string* why) {
    input = source;
    startSeconds = start;
    loop = looping;
    size = dancerSize;
    if (IsCamera(input)) {
        std::optional<std::vector<std::string>> camera = CameraInput(input, why);
        return camera && StartStream(input, *camera, kFirstPictureWithin, why);
    }
    if (zyth_media::ReadsThroughFfmpeg(input)) {
        if (!zyth_media::ProbeVideo(input, std::nullopt, &video, why))
            return false;
        size = video.size;
        rate = video.rate.value > 0 ? video.rate.value : 60;
    } else if (input != hostkit::kSyntheticDancer) {
        if (input.rfind("synthetic:", 0) == 0) {
            *why = "unknown source \"" + input + "\"; valid: " + hostkit::kSyntheticDancer +
                   ", an image or a clip";
            return false;
        }
        std::optional<hostkit::Image> still = zyth_media::ReadImageFile(input, why);
        if (!still)
            return false;
        size = {still->width, still->height};
        Put(std::move(*still), 0);
        return true;
    }
    worker = std::thread([this] { Run(); });
    return true;
}

bool InputFeed::StartStream(const std::string& name, const std::vector<std::string>& ffmpegInput,
                            std::chrono::milliseconds patience, std::string* why) {
    input = name;
    if (!stream.Start(ffmpegInput, false, why))
        return false;
    streaming = true;
    worker = std::thread([this] { RunStream(); });
    std::unique_lock<std::mutex> lock(mutex);
    if (!wake.wait_for(lock, patience, [this] { return fresh || !error.empty(); })) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", patience.count() / 1000.0);
        *why = "\"" + input + "\" sent no picture within " + seconds + " s";
        return false;
    }
    if (!fresh) {
        *why = error;
        return false;
    }
    size = {waiting.width, waiting.height};
    return true;
}

bool InputFeed::Take(hostkit::Image* picture, double* clipSeconds) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!fresh)
        return false;
    *picture = std::move(waiting);
    if (clipSeconds)
        *clipSeconds = waitingAt;
    fresh = false;
    return true;
}

void InputFeed::SetPaused(bool pause) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = pause;
    }
    wake.notify_all();
}

std::string InputFeed::Error() {
    std::lock_guard<std::mutex> lock(mutex);
    return error;
}

void InputFeed::Put(hostkit::Image picture, double clipSeconds) {
    std::lock_guard<std::mutex> lock(mutex);
    waiting = std::move(picture);
    waitingAt = clipSeconds;
    fresh = true;
}

bool InputFeed::WaitFor(double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    wake.wait_until(lock, until, [this] { return stopping; });
    // Paused: wait here, off the clock, until played or stopped.
    wake.wait(lock, [this] { return stopping || !paused; });
    return !stopping;
}

void InputFeed::Run() {
    const bool dancer = input == hostkit::kSyntheticDancer;
    zyth_media::VideoReader reader;
    bool reading = false;
    long passFrames = 0; // decoded since the clip last started
    // The clip's frame in hand: ffmpeg's -ss keeps the frames from that time on.
    long clipFrame = static_cast<long>(std::ceil(startSeconds * rate - 1e-6));
    bool first = true;
    bool ended = false;
    // Frame n is due at n / rate seconds of playing time; a pause moves the origin.
    long frame = 0;
    auto origin = Clock::now();
    for (;;) {
        hostkit::Image picture;
        if (dancer) {
            clipFrame = frame;
            picture = hostkit::DancerFrame(size.width, size.height, frame / rate);
        } else if (ended) {
            // Not looping: the last frame stays, and nothing more is sent.
            if (!WaitFor(1))
                break;
            continue;
        } else {
            std::string why;
            if (!reading) {
                if (!reader.Start(input, video, std::nullopt, first ? startSeconds : 0, &why)) {
                    std::lock_guard<std::mutex> lock(mutex);
                    error = why;
                    return;
                }
                reading = true;
                passFrames = 0;
                if (!first)
                    clipFrame = 0;
                first = false;
            }
            if (!reader.Next(&picture)) {
                // The end of the clip: play it again from its start.
                reader.Stop();
                reading = false;
                if (passFrames == 0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    error = "ffmpeg decodes no frame of \"" + input + "\"" +
                            (startSeconds > 0 ? " from --ss on" : "");
                    return;
                }
                ended = !loop;
                continue;
            }
            if (passFrames++ > 0)
                ++clipFrame;
        }
        Put(std::move(picture), clipFrame / rate);
        ++frame;
        const auto due = origin + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(frame / rate));
        const auto before = Clock::now();
        if (!WaitFor(std::chrono::duration<double>(due - before).count()))
            break;
        // Time spent paused does not count as playing time.
        const auto after = Clock::now();
        if (after > due + std::chrono::milliseconds(100))
            origin += after - due;
    }
    if (reading)
        reader.Stop();
}

// Pictures are handed on as they come, not at a rate of our own; while paused they are still
// read, so that playing again shows the camera as it is now, and the one held is the first
// or the last before the pause.
void InputFeed::RunStream() {
    bool first = true;
    hostkit::Image picture;
    while (stream.Next(&picture)) {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            break;
        if (first || !paused) {
            waiting = std::move(picture);
            fresh = true;
        }
        if (first)
            wake.notify_all();
        first = false;
    }
    stream.Stop();
    std::string why = stream.Error();
    if (why.empty())
        why = first ? "ffmpeg sent no picture" : "the stream ended";
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping)
        return;
    error = first ? "cannot read \"" + input + "\": " + why
                  : "\"" + input + "\" stopped sending pictures: " + why;
    wake.notify_all();
}

} // namespace zyth_live
