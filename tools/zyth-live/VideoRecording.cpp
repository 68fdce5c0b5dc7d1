/*
 * Resamples frames that arrive at irregular times to a steady 30 a second and encodes them on a
 * second thread. Push holds back the latest picture and queues it once a later file frame starts;
 * WriteQueued takes pictures off the queue, and WriteUpTo repeats the previous one over gaps. The
 * mutex guards the state both threads touch. Start comes first, then the Push calls, then one
 * Finish, which joins the thread.
 */
#include "VideoRecording.h"

#include <algorithm>
#include <cmath>

namespace zyth_live {

// A derived class's overrides are out of reach here, so one that replaces WriteFrame or Close must
// call Finish before its own part is destroyed. The end time 0 adds no held frames.
VideoRecording::~VideoRecording() {
    std::string ignored;
    if (Started())
        Finish(0, &ignored);
}

bool VideoRecording::Open(const std::string& path, zyth_media::FrameSize size, std::string* error) {
    const std::optional<zyth_media::VideoFormat> format = zyth_media::VideoFormatForPath(path);
    if (!format || *format == zyth_media::VideoFormat::NutPipe) {
        *error = "--record-video \"" + path + "\": the file must end in .mp4, .mov or .webm";
        return false;
    }
    return writer.Start(path, *format, size, zyth_media::RateFromNumber(kRate), error);
}

bool VideoRecording::WriteFrame(const hostkit::Image& picture, std::string* error) {
    return writer.Write(picture, error);
}

bool VideoRecording::Close(std::string* error) {
    return writer.Finish(error);
}

bool VideoRecording::Start(const std::string& path, zyth_media::FrameSize size,
                           std::string* error) {
    if (!Open(path, size, error))
        return false;
    thread = std::thread([this] { WriteQueued(); });
    return true;
}

bool VideoRecording::Push(hostkit::Image picture, double seconds) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure.empty())
        return false;
    if (firstSeconds < 0)
        firstSeconds = seconds;
    // Times count from the first push: a picture 0.1 s after it starts at file frame 3.
    const long tick = std::lround((seconds - firstSeconds) * kRate);
    // Of the frames shown within one frame of the file, the file keeps the last: it is queued
    // once a later frame of the file begins, or at the end.
    bool kept = true;
    if (!newest.rgba.empty() && tick > newestTick) {
        // A full queue gives up this picture instead of waiting; the gap in ticks makes WriteUpTo
        // repeat the one before.
        kept = queue.size() < kQueued;
        if (kept) {
            queue.push_back({std::move(newest), newestTick});
            wake.notify_one();
        } else {
            ++dropped;
        }
    }
    newest = std::move(picture);
    // A clock that steps back cannot lower the tick, so queued ticks keep rising.
    newestTick = std::max(tick, newestTick);
    return kept;
}

bool VideoRecording::Finish(double seconds, std::string* error) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!newest.rgba.empty())
            queue.push_back({std::move(newest), newestTick});
        finishing = true;
        finalTick = firstSeconds < 0 ? 0 : std::lround((seconds - firstSeconds) * kRate);
        wake.notify_one();
    }
    // Joined with the lock released, since the writer needs it to drain the queue; Close then runs
    // with no write under way.
    thread.join();
    std::string closing;
    const bool closed = Close(&closing);
    std::lock_guard<std::mutex> lock(mutex);
    if (failure.empty() && !closed)
        failure = closing;
    *error = failure;
    return failure.empty();
}

long VideoRecording::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex);
    return dropped;
}

std::string VideoRecording::Failure() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failure;
}

long VideoRecording::Written() const {
    std::lock_guard<std::mutex> lock(mutex);
    return written;
}

bool VideoRecording::WriteUpTo(long tick, const hostkit::Image* next) {
    std::string error;
    // With 3 frames written and `tick` 6, the last picture fills frames 3, 4 and 5, and `next`
    // becomes frame 6.
    for (long at = written; at < tick && !last.rgba.empty(); ++at) {
        if (!WriteFrame(last, &error))
            break;
        std::lock_guard<std::mutex> lock(mutex);
        ++written;
    }
    if (error.empty() && next && WriteFrame(*next, &error)) {
        std::lock_guard<std::mutex> lock(mutex);
        ++written;
    }
    if (error.empty())
        return true;
    std::lock_guard<std::mutex> lock(mutex);
    failure = error;
    return false;
}

void VideoRecording::WriteQueued() {
    for (;;) {
        Frame frame;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return finishing || !queue.empty(); });
            if (queue.empty()) {
                lock.unlock();
                // The queue is drained before the end is handled; + 1 includes the final tick
                // itself.
                WriteUpTo(finalTick + 1, nullptr);
                return;
            }
            frame = std::move(queue.front());
            queue.pop_front();
        }
        if (!WriteUpTo(frame.tick, &frame.picture)) {
            // The file is lost; the show goes on without it.
            std::lock_guard<std::mutex> lock(mutex);
            queue.clear();
            return;
        }
        last = std::move(frame.picture);
    }
}

} // namespace zyth_live
