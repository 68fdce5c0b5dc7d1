/*
 * Runs ffmpeg on a live input and cuts its output into pictures. Next reads a PAM header, then
 * exactly the pixel bytes that header announces, and flips them into the host's layout. The first
 * header fixes the size for the whole stream. A lock keeps Interrupt, which comes from another
 * thread, from meeting a child that is half started or already reaped.
 */
#include "StreamReader.h"

#include "ImageIO.h"
#include "Video.h"

#include <csignal>
#include <sstream>

namespace zyth_media {

namespace {
// A PAM header is a few short lines; anything longer is not one.
const size_t kMaxHeader = 512;
} // namespace

bool StreamReader::Start(const std::vector<std::string>& input, bool ourInput, std::string* error) {
    const std::string ffmpegPath = FindProgram("ffmpeg");
    if (ffmpegPath.empty()) {
        *error = FfmpegMissing("ffmpeg");
        return false;
    }
    std::vector<std::string> argv = {ffmpegPath, "-hide_banner", "-loglevel", "error"};
    // Without it ffmpeg takes keys from its standard input; with our input that is the stream.
    if (!ourInput)
        argv.push_back("-nostdin");
    argv.insert(argv.end(), input.begin(), input.end());
    argv.insert(argv.end(),
                {"-map", "0:v:0", "-f", "image2pipe", "-c:v", "pam", "-pix_fmt", "rgba", "pipe:1"});
    std::lock_guard<std::mutex> lock(control);
    if (ourInput)
        ffmpeg.ShareOurStream();
    return ffmpeg.Start(argv, Subprocess::Pipe::Output, error);
}

bool StreamReader::ReadHeader(FrameSize* frame) {
    std::string header;
    uint8_t c = 0;
    // One byte at a time, as the pixels follow the header directly and a larger read would swallow
    // some of them.
    while (header.size() < kMaxHeader && ffmpeg.Read(&c, 1)) {
        header += static_cast<char>(c);
        if (header.size() >= 7 && header.compare(header.size() - 7, 7, "ENDHDR\n") == 0)
            break;
    }
    if (header.empty())
        return false; // the end of the stream
    std::istringstream lines(header);
    std::string magic, key;
    int width = 0, height = 0, depth = 0, maxval = 0;
    lines >> magic;
    while (lines >> key && key != "ENDHDR") {
        if (key == "WIDTH")
            lines >> width;
        else if (key == "HEIGHT")
            lines >> height;
        else if (key == "DEPTH")
            lines >> depth;
        else if (key == "MAXVAL")
            lines >> maxval;
        else if (key == "TUPLTYPE")
            lines >> key;
    }
    // A header cut short by the end of the stream also lands here, as its last key is not ENDHDR.
    // The side limits hold before Next computes a buffer size from them.
    if (magic != "P7" || key != "ENDHDR" || depth != 4 || maxval != 255 || width < 1 ||
        height < 1 || width > kMaxSide || height > kMaxSide) {
        problem = "ffmpeg sent something other than an RGBA picture";
        return false;
    }
    *frame = {width, height};
    return true;
}

bool StreamReader::Next(hostkit::Image* picture) {
    FrameSize frame;
    if (!ReadHeader(&frame))
        return false;
    // Width 0 means no picture has come yet.
    if (size.width == 0)
        size = frame;
    if (frame.width != size.width || frame.height != size.height) {
        problem = "the picture size changed from " + FormatFrameSize(size) + " to " +
                  FormatFrameSize(frame);
        return false;
    }
    buffer.resize(static_cast<size_t>(size.width) * size.height * 4);
    if (!ffmpeg.Read(buffer.data(), buffer.size()))
        return false;
    *picture = FromFileRows(size.width, size.height, buffer.data());
    return true;
}

void StreamReader::Interrupt() {
    std::lock_guard<std::mutex> lock(control);
    // Only signals: the pipe stays open for the thread that may be reading it, which then sees the
    // end of output. Reaping is left to Stop.
    ffmpeg.Signal(SIGKILL);
}

void StreamReader::Stop() {
    std::lock_guard<std::mutex> lock(control);
    // A camera never ends by itself, and ffmpeg waiting on one notices neither a closed pipe
    // nor a polite request to end.
    ffmpeg.Signal(SIGKILL);
    // Waiting under the lock keeps Interrupt from signalling an id that was reaped and may have
    // passed to another process.
    ffmpeg.Wait();
}

std::string StreamReader::Error() {
    if (!problem.empty())
        return problem;
    return FfmpegMessage(ffmpeg.ErrorLine());
}

} // namespace zyth_media
