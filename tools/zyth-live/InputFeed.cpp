#include "InputFeed.h"

#include "ImageIO.h"
#include "RenderJob.h"
#include "SyntheticDancer.h"

#include <chrono>

namespace zyth_live {

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

InputFeed::~InputFeed() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

bool InputFeed::Start(const std::string& source, zyth_render::FrameSize dancerSize,
                      std::string* why) {
    input = source;
    size = dancerSize;
    if (zyth_render::ReadsThroughFfmpeg(input)) {
        if (zyth_render::ProbeVideo(input, std::nullopt, &video, why) != zyth_render::kExitOk)
            return false;
        size = video.size;
        rate = video.rate.value > 0 ? video.rate.value : 60;
    } else if (input != zyth_render::kSyntheticDancer) {
        if (input.rfind("synthetic:", 0) == 0) {
            *why = "unknown source \"" + input + "\"; valid: " + zyth_render::kSyntheticDancer +
                   ", an image or a clip";
            return false;
        }
        std::optional<hostkit::Image> still = zyth_render::ReadImageFile(input, why);
        if (!still)
            return false;
        size = {still->width, still->height};
        Put(std::move(*still));
        return true;
    }
    worker = std::thread([this] { Run(); });
    return true;
}

bool InputFeed::Take(hostkit::Image* picture) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!fresh)
        return false;
    *picture = std::move(waiting);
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

void InputFeed::Put(hostkit::Image picture) {
    std::lock_guard<std::mutex> lock(mutex);
    waiting = std::move(picture);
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
    const bool dancer = input == zyth_render::kSyntheticDancer;
    zyth_render::VideoReader reader;
    bool reading = false;
    long passFrames = 0; // decoded since the clip last started
    // Frame n is due at n / rate seconds of playing time; a pause moves the origin.
    long frame = 0;
    auto origin = Clock::now();
    for (;;) {
        hostkit::Image picture;
        if (dancer) {
            picture = hostkit::DancerFrame(size.width, size.height, frame / rate);
        } else {
            std::string why;
            if (!reading) {
                if (!reader.Start(input, video, std::nullopt, &why)) {
                    std::lock_guard<std::mutex> lock(mutex);
                    error = why;
                    return;
                }
                reading = true;
                passFrames = 0;
            }
            if (!reader.Next(&picture)) {
                // The end of the clip: play it again from its start.
                reader.Stop();
                reading = false;
                if (passFrames == 0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    error = "ffmpeg decodes no frame of \"" + input + "\"";
                    return;
                }
                continue;
            }
            ++passFrames;
        }
        Put(std::move(picture));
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

} // namespace zyth_live
