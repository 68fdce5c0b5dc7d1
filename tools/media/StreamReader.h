#pragma once
// A live stream through ffmpeg, as a camera gives it: of unknown length and size, read as it
// comes. ffmpeg sends each picture as a PAM image with its own header, so the size is known
// from the first picture, without probing a device that may be slow to answer.
#include "FrameSize.h"
#include "HostTextures.h"
#include "Subprocess.h"

#include <mutex>
#include <string>
#include <vector>

namespace zyth_media {

class StreamReader {
public:
    // `input` is ffmpeg's input options, "-i" and its argument included; with `ourInput`
    // ffmpeg reads our standard input ("-i pipe:0").
    bool Start(const std::vector<std::string>& input, bool ourInput, std::string* error);
    // The next picture, premultiplied, bottom row first; false when the stream ended, was
    // interrupted, or sent something else than a picture of the first one's size.
    bool Next(hostkit::Image* picture);
    // From any thread: ends ffmpeg, so that a Next waiting for a picture returns.
    void Interrupt();
    // Ends ffmpeg and waits for it.
    void Stop();
    // Why the stream ended: what ffmpeg complained of, once stopped, or what it sent instead
    // of a picture.
    std::string Error();

private:
    bool ReadHeader(FrameSize* frame);

    std::mutex control; // the child's id, between Interrupt and Start or Stop
    Subprocess ffmpeg;
    FrameSize size;
    std::vector<uint8_t> buffer;
    std::string problem;
};

} // namespace zyth_media
