/*
 * Moves video in and out through ffmpeg's command line tools. ProbeVideo asks ffprobe for size,
 * rate, frame count and codec; VideoReader takes that result and reads raw RGBA frames of exactly
 * that size from a pipe. VideoWriter does the reverse, feeding raw frames to an encoder that
 * writes a ".part" file, which Finish renames to the real name once ffmpeg has succeeded. Error
 * texts come from the child's standard error and are read after waiting for it.
 */
#include "Video.h"

#include "ImageIO.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace zyth_media {

namespace {
// Keeps ffmpeg quiet unless something goes wrong.
const std::vector<std::string> kQuiet = {"-hide_banner", "-loglevel", "error", "-nostdin"};

// ffmpeg opens exactly this file: no protocol ("http:", "pipe:") is read from a user's path,
// and a leading '-' cannot be taken for an option.
std::string fileUrl(const std::string& path) {
    return "file:" + path;
}

bool isSequence(const std::string& input) {
    return input.find('%') != std::string::npos;
}

std::string lowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// "30000/1001" or "25"; nothing for "0/0" and other non-rates.
std::optional<FrameRate> parseRate(const std::string& text) {
    char* end = nullptr;
    const double numerator = std::strtod(text.c_str(), &end);
    double denominator = 1;
    // "30000/1001" gives about 29.97, while the original text is kept so that ffmpeg gets the
    // exact fraction back. "0/0" becomes NaN and "1/0" infinity, and both fail the test below.
    if (*end == '/')
        denominator = std::strtod(end + 1, &end);
    const double value = numerator / denominator;
    if (*end != '\0' || text.empty() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return FrameRate{value, text};
}

// The decoder that keeps VP8 and VP9 alpha, which ffmpeg's own decoders drop.
std::vector<std::string> decoderFor(const std::string& codec) {
    if (codec == "vp9")
        return {"-c:v", "libvpx-vp9"};
    if (codec == "vp8")
        return {"-c:v", "libvpx"};
    return {};
}

// ffprobe's "key=value" lines.
std::string field(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

// ffmpeg's message without the file: URL in place of the file's own name.
std::string plainMessage(std::string line, const std::string& input) {
    // The bracketed tag goes first, since the file name is looked for at the very start:
    // "file:a.mov: Invalid data" becomes "Invalid data".
    line = FfmpegMessage(line);
    const std::string url = fileUrl(input) + ": ";
    if (line.rfind(url, 0) == 0)
        line.erase(0, url.size());
    return line;
}

std::vector<std::string> encoderOptions(VideoFormat format) {
    switch (format) {
    // The pad filter rounds each side up to an even number: 641x360 becomes 642x360.
    case VideoFormat::Mp4:
        // yuv420p, the form every player takes, needs even sides.
        return {"-vf",       "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                "-c:v",      "libx264",
                "-preset",   "medium",
                "-crf",      "18",
                "-pix_fmt",  "yuv420p",
                "-movflags", "+faststart",
                "-f",        "mp4"};
    case VideoFormat::Mov:
        return {"-c:v",         "prores_ks", "-profile:v", "4444", "-pix_fmt",
                "yuva444p10le", "-vendor",   "apl0",       "-f",   "mov"};
    case VideoFormat::NutPipe:
        return {"-c:v", "rawvideo", "-pix_fmt", "rgba", "-f", "nut"};
    case VideoFormat::Webm:
        // libvpx encodes alpha only without alternate reference frames.
        return {"-c:v",    "libvpx-vp9", "-pix_fmt",      "yuva420p", "-crf",      "30",
                "-b:v",    "0",          "-deadline",     "good",     "-cpu-used", "4",
                "-row-mt", "1",          "-auto-alt-ref", "0",        "-f",        "webm"};
    }
    return {};
}
} // namespace

std::string FfmpegMessage(std::string line) {
    // Drops the component tag with its memory address: "[mov @ 0x55d0] moov atom not found"
    // becomes "moov atom not found". A bracket without " @ 0x" before its end is kept, as it may
    // belong to the message.
    if (!line.empty() && line[0] == '[') {
        const size_t close = line.find("] ");
        if (close != std::string::npos && line.find(" @ 0x") < close)
            line.erase(0, close + 2);
    }
    return line;
}

FrameRate RateFromNumber(double fps) {
    char text[32];
    // Nine significant digits without trailing zeros: 25.0 gives "25", and 30000/1001 gives
    // "29.97003".
    std::snprintf(text, sizeof text, "%.9g", fps);
    return {fps, text};
}

std::string FfmpegMissing(const std::string& tool) {
    return tool + " is not installed (not found on PATH); video needs Debian's ffmpeg: "
                  "sudo apt-get install ffmpeg";
}

bool ReadsThroughFfmpeg(const std::string& input) {
    if (input.rfind("synthetic:", 0) == 0)
        return false;
    // A pattern goes to ffmpeg even when it ends in .png, since it names many files; a single file
    // goes there when its extension is not a still image's.
    return isSequence(input) || !FormatForPath(input);
}

bool ProbeVideo(const std::string& input, std::optional<double> fps, VideoInfo* info,
                std::string* error) {
    const std::string cannot = "cannot read input \"" + input + "\"";
    std::error_code ignored;
    // A pattern is not itself a file on disk, so only plain names are checked here.
    if (!isSequence(input) && !std::filesystem::is_regular_file(input, ignored)) {
        *error = cannot + ": " +
                 (std::filesystem::exists(input, ignored) ? "not a file" : "no such file");
        return false;
    }
    const std::string ffprobe = FindProgram("ffprobe");
    if (ffprobe.empty()) {
        *error = FfmpegMissing("ffprobe");
        return false;
    }
    std::vector<std::string> argv = {ffprobe, "-hide_banner", "-loglevel", "error"};
    if (isSequence(input)) {
        argv.insert(argv.end(), {"-f", "image2"});
        // The given rate becomes the one ffprobe reports, and so reaches VideoReader through
        // info.rate.
        if (fps)
            argv.insert(argv.end(), {"-framerate", RateFromNumber(*fps).text});
    }
    // Counting packets reads through the file without decoding it, which is much quicker than
    // counting decoded frames.
    argv.insert(argv.end(), {"-select_streams", "v:0", "-count_packets", "-show_entries",
                             "stream=codec_name,width,height,r_frame_rate,nb_read_packets", "-of",
                             "default=noprint_wrappers=1", fileUrl(input)});
    Subprocess probe;
    if (!probe.Start(argv, Subprocess::Pipe::Output, error))
        return false;
    // Read to the end before Wait, which closes the pipe and would lose the output.
    const std::string text = probe.ReadAll();
    const int status = probe.Wait();
    const std::string why = plainMessage(probe.ErrorLine(), input);
    // A missing field is an empty string, which atoi turns into 0, and the test below rejects it.
    const int width = std::atoi(field(text, "width").c_str());
    const int height = std::atoi(field(text, "height").c_str());
    std::optional<FrameRate> rate = parseRate(field(text, "r_frame_rate"));
    const int frames = std::atoi(field(text, "nb_read_packets").c_str());
    if (status != 0 || width <= 0 || height <= 0 || !rate || frames <= 0) {
        *error = cannot + ": " +
                 (status != 0 && !why.empty() ? why
                  : width <= 0 || height <= 0 ? "ffmpeg finds no video in it"
                                              : "ffmpeg finds no frames in it");
        return false;
    }
    if (width > kMaxSide || height > kMaxSide) {
        *error = "input \"" + input + "\" is " + FormatFrameSize({width, height}) +
                 "; sides above " + std::to_string(kMaxSide) + " are not supported";
        return false;
    }
    // The caller's info is filled only after the checks have passed; a failed probe leaves it as
    // it was.
    info->size = {width, height};
    info->rate = *rate;
    info->frames = frames;
    info->codec = field(text, "codec_name");
    return true;
}

bool VideoReader::Start(const std::string& path, const VideoInfo& info, std::optional<double> fps,
                        double startSeconds, std::string* error) {
    input = path;
    const std::string ffmpegPath = FindProgram("ffmpeg");
    if (ffmpegPath.empty()) {
        *error = FfmpegMissing("ffmpeg");
        return false;
    }
    std::vector<std::string> argv = {ffmpegPath};
    argv.insert(argv.end(), kQuiet.begin(), kQuiet.end());
    // ffmpeg applies options to the next file named, so the decoder, the image2 rate and the seek
    // must stand before "-i".
    std::vector<std::string> decoder = decoderFor(info.codec);
    argv.insert(argv.end(), decoder.begin(), decoder.end());
    if (isSequence(input))
        argv.insert(argv.end(), {"-f", "image2", "-framerate", info.rate.text});
    if (startSeconds > 0)
        argv.insert(argv.end(), {"-ss", RateFromNumber(startSeconds).text});
    argv.insert(argv.end(), {"-i", fileUrl(input), "-map", "0:v:0"});
    // The fps filter keeps the duration and repeats or drops frames: 50 fps read at 25 loses every
    // second one. A sequence instead has its rate set on the input above, so its frames are
    // neither repeated nor dropped.
    if (fps && !isSequence(input))
        argv.insert(argv.end(), {"-vf", "fps=" + RateFromNumber(*fps).text});
    // A seek shifts the times off the frame grid; made constant-rate again, a frame would be
    // doubled or dropped, and the frames counted from the seek would fall one off.
    else if (startSeconds > 0)
        argv.insert(argv.end(), {"-vsync", "passthrough"});
    argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"});
    size = info.size;
    // Raw video has no frame headers, so this size alone tells where a frame ends: 1920x1080 takes
    // 8294400 bytes. The cast comes first so that the product is not computed in int.
    buffer.resize(static_cast<size_t>(size.width) * size.height * 4);
    return ffmpeg.Start(argv, Subprocess::Pipe::Output, error);
}

bool VideoReader::Next(hostkit::Image* picture) {
    // False for a clean end, a truncated last frame and a failure alike; Error, after Stop, tells
    // what ffmpeg complained of.
    if (!ffmpeg.Read(buffer.data(), buffer.size()))
        return false;
    *picture = FromFileRows(size.width, size.height, buffer.data());
    return true;
}

void VideoReader::Stop() {
    // Wait closes the pipe first, so an ffmpeg still writing frames fails on its next write and
    // ends instead of blocking.
    ffmpeg.Wait();
}

std::string VideoReader::Error() {
    return plainMessage(ffmpeg.ErrorLine(), input);
}

std::optional<VideoFormat> VideoFormatForPath(const std::string& path) {
    if (path == kPipeName)
        return VideoFormat::NutPipe;
    // Compared in lower case, so "Clip.MP4" is an mp4 too.
    const std::string extension = lowerExtension(path);
    if (extension == ".mp4")
        return VideoFormat::Mp4;
    if (extension == ".mov")
        return VideoFormat::Mov;
    if (extension == ".webm")
        return VideoFormat::Webm;
    return std::nullopt;
}

VideoWriter::~VideoWriter() {
    // The name is set only between a successful Start and a successful Finish, so this removes an
    // unfinished output and never a finished one.
    if (partial.empty())
        return;
    // ffmpeg must have ended before the removal, or it could still be creating or writing the
    // file.
    ffmpeg.Wait();
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
}

bool VideoWriter::Start(const std::string& target, VideoFormat videoFormat, FrameSize size,
                        const FrameRate& rate, std::string* error) {
    const std::string ffmpegPath = FindProgram("ffmpeg");
    if (ffmpegPath.empty()) {
        *error = FfmpegMissing("ffmpeg");
        return false;
    }
    path = target;
    format = videoFormat;
    std::vector<std::string> argv = {ffmpegPath};
    argv.insert(argv.end(), kQuiet.begin(), kQuiet.end());
    argv.insert(argv.end(),
                {"-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", FormatFrameSize(size),
                 "-framerate", rate.text, "-i", "pipe:0", "-an"});
    std::vector<std::string> encoder = encoderOptions(format);
    argv.insert(argv.end(), encoder.begin(), encoder.end());
    if (format == VideoFormat::NutPipe) {
        argv.insert(argv.end(), {"pipe:1"});
        // Must come before Start, which decides there whether the child's output is ours or the
        // null device. The encoded stream then shares our standard output, so other text printed
        // there would corrupt it.
        ffmpeg.ShareOurStream();
        return ffmpeg.Start(argv, Subprocess::Pipe::Input, error);
    }
    // In the target's own folder, so that the rename in Finish stays on one file system. ffmpeg
    // cannot tell a format from ".part", which is why the encoder options name it with "-f".
    const std::string candidate = target + ".part";
    // With "-nostdin" ffmpeg cannot ask about a leftover ".part" file, so "-y" lets it replace
    // one.
    argv.insert(argv.end(), {"-y", fileUrl(candidate)});
    if (!ffmpeg.Start(argv, Subprocess::Pipe::Input, error))
        return false;
    // Set only once ffmpeg runs, so a failed start does not make the destructor delete a file of
    // that name.
    partial = candidate;
    return true;
}

bool VideoWriter::Write(const hostkit::Image& picture, std::string* error) {
    // The picture must have the size given to Start, as ffmpeg cuts the bytes into frames by that
    // size alone. MP4 has no alpha here, so its pictures are laid over black.
    buffer = ToFileRows(picture, format != VideoFormat::Mp4);
    if (ffmpeg.Write(buffer.data(), buffer.size()))
        return true;
    // The message is complete only after ffmpeg has ended.
    ffmpeg.Wait();
    *error = "ffmpeg stopped writing \"" + path + "\": " + plainMessage(ffmpeg.ErrorLine(), path);
    return false;
}

bool VideoWriter::Finish(std::string* error) {
    // Closing the pipe inside Wait is what tells ffmpeg that the last frame has come; it then
    // flushes the encoder and completes the file before it exits.
    if (ffmpeg.Wait() != 0) {
        *error =
            "ffmpeg could not finish \"" + path + "\": " + plainMessage(ffmpeg.ErrorLine(), path);
        return false;
    }
    if (format == VideoFormat::NutPipe)
        return true;
    std::error_code failed;
    // An existing file at the path is replaced only now, so a failed encode leaves it untouched.
    // If the rename fails, the name stays set and the destructor removes the ".part" file.
    std::filesystem::rename(partial, path, failed);
    if (failed) {
        *error = "cannot write \"" + path + "\": " + failed.message();
        return false;
    }
    partial.clear();
    return true;
}

} // namespace zyth_media
