/*
 * Answers a request for a module's description and renders a clip through it to a video, an image
 * sequence or a single image. RunRender settles input, clip length, size and output paths before
 * it loads the module, and starts the video writer only once the first picture is in hand, so a
 * usage error leaves no output behind. Each frame then goes picture, keyed parameters, module,
 * contract check, read-back, writer and contact sheet. A recorded show replaces that steady clock
 * with its own recorded times and fetches video pictures through a cursor that can go back.
 * Closing the session comes before the last contract check, so breaches during teardown count too.
 */
#include "RenderJob.h"

#include "Automation.h"
#include "ContactSheet.h"
#include "ImageIO.h"
#include "InfoTable.h"
#include "Progress.h"
#include "Settings.h"
#include "StreamReader.h"
#include "SyntheticDancer.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace zyth_render {

namespace {
const zyth_media::FrameSize kDancerSize{hostkit::kDancerWidth, hostkit::kDancerHeight};
// Only needed to make an instance that can be asked for its parameters; RunInfo draws nothing at
// this size.
const zyth_media::FrameSize kInfoSize{64, 36};

// A record's fixed-size text field, NUL-padded only when shorter than the field.
template <size_t N> std::string fixedText(const char (&field)[N]) {
    // With no NUL in the field, std::find returns field + N, so a completely filled field is taken
    // whole and nothing beyond it is read.
    return std::string(field, std::find(field, field + N, '\0'));
}

// Folders are not created: a missing one is more likely a typo than a wish.
std::string missingFolder(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // A bare file name has an empty parent path and means the current folder, so it passes.
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code error;
        // The error_code overload does not throw; a folder that cannot be looked up counts as
        // missing.
        if (!folder.empty() && !std::filesystem::is_directory(folder, error))
            return folder.string();
    }
    return "";
}

// Every file the render writes.
std::vector<std::string> outputPaths(const RenderRequest& request, int frames) {
    // A sequence lists one path per frame, so 120 frames from start number 1 give numbers 1 to
    // 120. The missing-folder and overwrite checks both run on this list, so any new output has to
    // be added here as well.
    std::vector<std::string> paths;
    if (request.video)
        paths.push_back(request.videoPath);
    else
        for (int i = 0, files = request.images.IsSequence() ? frames : 1; i < files; ++i)
            paths.push_back(request.images.PathFor(request.startNumber + i));
    if (!request.contactSheet.empty())
        paths.push_back(request.contactSheet);
    return paths;
}

// "29.97" for 30000/1001: enough digits to tell the common rates apart.
std::string shownRate(const zyth_media::FrameRate& rate) {
    char text[32];
    // Five significant digits and no trailing zeros: 24000/1001 gives "23.976", 60000/1001 gives
    // "59.94" and 25 gives "25".
    std::snprintf(text, sizeof text, "%.5g", rate.value);
    return text;
}

// The frame clock and length: each from the request when it says, else from the input.
struct Clip {
    zyth_media::FrameRate rate;
    int frames = 1;
    double Seconds() const { return frames / rate.value; }
};

// The first source that is set decides the length: recorded show, frame count, duration, last key,
// input video, else one frame. A duration of 2.5 s at 30 fps gives 75 frames; a last key at 2 s
// and 25 fps gives 51, since frame 50 falls on the key; 300 video frames at 30 fps become 250 at
// 25. Computed lengths are capped at kMaxFrames + 1, which keeps the cast to int in range and
// still lets the caller see that the limit was passed. A recorded show must come with keysEnd set.
Clip clipFor(const RenderRequest& request, const zyth_media::VideoInfo* video) {
    Clip clip;
    clip.rate = request.fps ? zyth_media::RateFromNumber(*request.fps)
                : video     ? video->rate
                            : zyth_media::RateFromNumber(kDefaultFps);
    if (!request.recorded.empty())
        // The show's own length: its frames, at their recorded clock, resampled to the rate.
        clip.frames = static_cast<int>(std::max(
            1.0, std::min<double>(std::round(*request.keysEnd * clip.rate.value), kMaxFrames + 1)));
    else if (request.frames)
        clip.frames = *request.frames;
    else if (request.duration)
        clip.frames = static_cast<int>(
            std::max(1.0, std::min<double>(std::round(*request.duration * clip.rate.value),
                                           kMaxFrames + 1)));
    else if (request.keysEnd)
        // Up to and including the frame of the last key.
        clip.frames = static_cast<int>(
            std::min<double>(std::floor(*request.keysEnd * clip.rate.value) + 1, kMaxFrames + 1));
    else if (video)
        // The video's own length, in frames of the output's rate.
        clip.frames = static_cast<int>(std::max(
            1.0, std::min<double>(std::round(video->frames * clip.rate.value / video->rate.value),
                                  kMaxFrames + 1)));
    return clip;
}

// The picture at a time in a video input, for a recorded show: read on in order, and started
// again at that frame when the show went back, as a loop does.
class ClipCursor {
public:
    // Opens nothing yet; the first call of At starts the reader, so a cursor that is never asked
    // costs no decoder.
    ClipCursor(const std::string& input, const zyth_media::VideoInfo& video)
        : input(input), video(video) {}
    ~ClipCursor() { reader.Stop(); }

    // Turns the time into a frame index and decodes forward to it. Asking for the same index again
    // reads nothing and hands out the same picture: at 25 fps, 0.11 s and 0.13 s both round to
    // frame 3.
    bool At(double seconds, hostkit::Image* picture, std::string* error) {
        const long wanted = std::lround(seconds * video.rate.value);
        // The reader only moves forward, so an earlier frame needs a new start. For frame 10 at 25
        // fps it starts at 9.5 / 25 = 0.38 s and sets the index to 9, so the loop below reads
        // exactly one picture, frame 10 itself.
        if (!started || wanted < at) {
            reader.Stop();
            // Half a frame early, so that a rounding of the time keeps the frame itself.
            const double from = wanted > 0 ? (wanted - 0.5) / video.rate.value : 0;
            if (!reader.Start(input, video, std::nullopt, from, error))
                return false;
            started = true;
            at = wanted - 1;
        }
        // Past the input's end its last frame holds.
        for (; at < wanted && reader.Next(&current); ++at)
            ;
        // Moves on even when the input ran out before the wanted frame, so the next call compares
        // with the time asked for and not with the last picture read.
        at = wanted;
        // The picture is kept between calls, so it is empty only when nothing has been decoded yet
        // and there is no frame to hold.
        if (current.rgba.empty()) {
            *error = "cannot read input \"" + input + "\" at " + hostkit::FormatSeconds(seconds) +
                     " s, where the recorded show had it";
            return false;
        }
        *picture = current;
        return true;
    }

private:
    std::string input;
    zyth_media::VideoInfo video;
    zyth_media::VideoReader reader;
    // The picture handed out last; At copies it out because later times may need it again.
    hostkit::Image current;
    bool started = false;
    // The input frame index that `current` stands for; one less than the wanted frame right after
    // a start.
    long at = 0;
};

} // namespace

// For the dancer it succeeds and leaves *picture alone, because the output size is not known yet;
// RunRender draws the dancer later.
ExitStatus ReadInput(const std::string& input, hostkit::Image* picture, std::string* error) {
    if (input == hostkit::kSyntheticDancer)
        return kExitOk;
    // A mistyped synthetic name is refused here with the valid one, before it could be tried as a
    // file name.
    if (input.rfind("synthetic:", 0) == 0) {
        *error = "unknown source \"" + input + "\"; valid: " + hostkit::kSyntheticDancer +
                 " or an image file";
        return kExitUsage;
    }
    std::optional<hostkit::Image> read = zyth_media::ReadImageFile(input, error);
    if (!read)
        return kExitUsage;
    if (read->width > zyth_media::kMaxSide || read->height > zyth_media::kMaxSide) {
        *error = "input \"" + input + "\" is " +
                 zyth_media::FormatFrameSize({read->width, read->height}) + "; sides above " +
                 std::to_string(zyth_media::kMaxSide) + " are not supported";
        return kExitUsage;
    }
    *picture = std::move(*read);
    return kExitOk;
}

// Tells the user's mistakes from the module's: a setting that is invalid is a usage error, one
// that the module refuses is a failure.
ExitStatus ApplySettings(hostkit::HostSession& session, const std::vector<std::string>& texts,
                         std::vector<std::string>* shown, std::string* error) {
    switch (hostkit::ApplyAssignments(session, texts, shown, error)) {
    case hostkit::Applied::All:
        return kExitOk;
    case hostkit::Applied::Invalid:
        return kExitUsage;
    // Leaves for the return below the switch, which also answers for any value without a case of
    // its own.
    case hostkit::Applied::Refused:
        break;
    }
    return kExitFailed;
}

// Gathers everything while the instance and its GL context are still there, closes the session,
// and prints only if no contract breach turned up, so a failing module leaves standard output
// empty.
int RunInfo(const std::string& modulePath) {
    hostkit::HostSession session;
    std::string error;
    if (!session.Open(modulePath, &error))
        return Fail(kExitFailed, error);
    // Display names come from an instance.
    if (!session.Instantiate(kInfoSize.width, kInfoSize.height, &error))
        return Fail(kExitFailed, error);
    hostkit::Host& host = session.GetHost();
    std::vector<hostkit::ParamInfo> params = host.Parameters(session.Instance());
    const PluginInfoStruct* info = host.Info();
    const PluginExtendedInfoStruct* extended = host.ExtendedInfo();
    if (!info || !extended)
        return Fail(kExitFailed, modulePath + " does not describe itself");
    hostkit::ModuleIdentity identity;
    identity.path = modulePath;
    identity.name = fixedText(info->PluginName);
    identity.id = fixedText(info->PluginUniqueID);
    identity.apiMajor = info->APIMajorVersion;
    identity.apiMinor = info->APIMinorVersion;
    identity.versionMajor = extended->PluginMajorVersion;
    identity.versionMinor = extended->PluginMinorVersion;
    // Needs the session's current context, so it must come before Close; glGetString returns null
    // on an error.
    const GLubyte* renderer = glGetString(GL_RENDERER);
    identity.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "unknown";
    session.Close();
    std::string violations = session.ViolationReport();
    if (!violations.empty())
        return Fail(kExitFailed, violations);
    std::cout << hostkit::FormatInfo(identity, params);
    return kExitOk;
}

// Every kExitUsage return lies before the video writer's start and the frame loop, which is what
// lets that status promise that nothing was written. Keep new argument checks above that point.
int RunRender(const RenderRequest& request) {
    // Ctrl-C from here on ends the render cleanly after the frame in hand.
    CatchInterrupts();
#if !defined(_WIN32)
    // A helper that stops reading is an error we report, not the end of this process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::string error;
    const bool synthetic = request.input == hostkit::kSyntheticDancer;
    const bool recordedShow = !request.recorded.empty();
    // Standard output carries the video when it is the output; the messages go beside it.
    std::ostream& report = request.videoPath == zyth_media::kPipeName ? std::cerr : std::cout;
    // `piped` and `decoded` exclude each other; when both are false the input is a still image or
    // the dancer.
    const bool piped = request.input == zyth_media::kPipeName;
    const bool decoded = !piped && zyth_media::ReadsThroughFfmpeg(request.input);
    hostkit::Image picture;
    zyth_media::VideoInfo video;
    // A stream on standard input cannot be probed ahead: its first picture gives its size,
    // and it lasts until it ends.
    zyth_media::StreamReader stream;
    if (piped) {
        // Each of these would have to skip or go back in the input, which a pipe read in order
        // cannot do.
        if (request.loop || request.startSeconds > 0 || recordedShow)
            return Fail(kExitUsage, "-i - is read once, in order: no --loop, --ss or recorded "
                                    "show with it");
        if (!stream.Start({"-i", "pipe:0"}, true, &error))
            return Fail(kExitUsage, error);
        if (!stream.Next(&picture)) {
            stream.Stop();
            return Fail(kExitUsage, "cannot read standard input: " +
                                        (stream.Error().empty() ? std::string("no picture in it")
                                                                : stream.Error()));
        }
        video.size = {picture.width, picture.height};
        // The rate is the user's or an assumed one, as nothing has been probed.
        video.rate = zyth_media::RateFromNumber(request.fps ? *request.fps : kPipeFps);
        // Stands for "until it ends". The clip takes the same rate as this record, so clipFor
        // scales by 1 and yields kMaxFrames exactly, which still passes the length check below.
        video.frames = kMaxFrames;
    }
    // A decoded input is only probed at this point; its first picture is read once the module is
    // up.
    const ExitStatus status =
        piped ? kExitOk
        : decoded
            ? (zyth_media::ProbeVideo(request.input, request.fps, &video, &error) ? kExitOk
                                                                                  : kExitUsage)
            : ReadInput(request.input, &picture, &error);
    if (status)
        return Fail(status, error);
    if (decoded && request.startSeconds > 0) {
        // The input's length from --ss on.
        const int skipped = static_cast<int>(std::round(request.startSeconds * video.rate.value));
        // With 250 frames at 25 fps, --ss 4 skips 100 and leaves 150, while --ss 10 skips all 250
        // and is refused.
        if (skipped >= video.frames)
            return Fail(kExitUsage,
                        "--ss " + hostkit::FormatSeconds(request.startSeconds) +
                            " is not before the end of input \"" + request.input + "\" (" +
                            hostkit::FormatSeconds(video.frames / video.rate.value) + " s)");
        video.frames -= skipped;
    }
    // A still image or the dancer passes no video, so without a length in the request the clip is
    // a single frame.
    const Clip clip = clipFor(request, decoded || piped ? &video : nullptr);
    // Also catches computed lengths, which clipFor stops at one frame over the limit.
    if (clip.frames > kMaxFrames)
        return Fail(kExitUsage, "the render would take more than " + std::to_string(kMaxFrames) +
                                    " frames; shorten it with --frames or --duration");
    const zyth_media::FrameSize size = request.size ? *request.size
                                       : synthetic  ? kDancerSize
                                       : decoded || piped
                                           ? video.size
                                           : zyth_media::FrameSize{picture.width, picture.height};
    const std::vector<std::string> outputs = outputPaths(request, clip.frames);
    std::string folder = missingFolder(outputs);
    if (!folder.empty())
        return Fail(kExitUsage, "output folder \"" + folder + "\" does not exist");
    if (!zyth_media::MayWrite(outputs, request.overwrite, &error))
        return Fail(kExitUsage, error);
    if (request.video && zyth_media::FindProgram("ffmpeg").empty())
        return Fail(kExitUsage, zyth_media::FfmpegMissing("ffmpeg"));

    hostkit::UseHostDrivenClock();
    hostkit::HostSession session(*request.profile);
    if (!session.Open(request.modulePath, &error))
        return Fail(kExitFailed, error);
    // For the dancer the picture is still empty here, hence the `synthetic` test below; it is
    // drawn at the output size, which the first check covers.
    const zyth_media::FrameSize pictureSize =
        decoded || piped ? video.size : zyth_media::FrameSize{picture.width, picture.height};
    if (!session.Fits(size.width, size.height, "size", &error) ||
        (!synthetic && !session.Fits(pictureSize.width, pictureSize.height,
                                     "input \"" + request.input + "\" of", &error)))
        return Fail(kExitUsage, error);
    if (!session.Instantiate(size.width, size.height, &error))
        return Fail(kExitFailed, error);
    // Has to follow Instantiate, because names are resolved against the parameters of a live
    // instance.
    std::optional<std::vector<hostkit::KeyTrack>> tracks = hostkit::ResolveKeys(
        request.keys, request.assignments, session.GetHost().Parameters(session.Instance()),
        recordedShow ? *request.keysEnd : clip.Seconds(), &error);
    if (!tracks)
        return Fail(kExitUsage, error);
    std::vector<std::string> shown;
    ExitStatus applied = ApplySettings(session, request.assignments, &shown, &error);
    // Printed before the status is looked at, so lines gathered ahead of a failure still reach the
    // user.
    for (const std::string& line : shown)
        report << line << "\n";
    if (applied)
        return Fail(applied, error);
    // A recorded show's controls change where the performer changed them, between frames.
    if (recordedShow)
        for (hostkit::KeyTrack& track : *tracks)
            track.steps = true;
    // Takes the tracks over, so flags such as `steps` must be set before this line.
    const hostkit::KeyPlayer keys(std::move(*tracks));
    ClipCursor cursor(request.input, video);

    zyth_media::VideoReader reader;
    if (decoded && !recordedShow) {
        if (!reader.Start(request.input, video, request.fps, request.startSeconds, &error))
            return Fail(kExitUsage, error);
        // The first picture is read ahead, as it is for a pipe, to find an unreadable input before
        // any output is opened. The loop therefore reads only from frame 1 on.
        if (!reader.Next(&picture)) {
            reader.Stop();
            const std::string why = reader.Error();
            return Fail(kExitUsage, "cannot read input \"" + request.input +
                                        "\": ffmpeg decodes no frame of it" +
                                        (why.empty() ? "" : " (" + why + ")"));
        }
    }
    if (synthetic)
        picture = hostkit::DancerFrame(size.width, size.height, 0.0);
    zyth_media::VideoWriter writer;
    if (request.video && !writer.Start(request.videoPath, *request.video, size, clip.rate, &error))
        return Fail(kExitFailed, error);
    ContactSheet sheet(size, clip.frames, clip.rate.value);

    ProgressLine progress(clip.frames);
    // Errors start on a line of their own.
    auto fail = [&progress](ExitStatus status, const std::string& message) {
        progress.Clear();
        return Fail(status, message);
    };
    // False from the start for still images and the dancer, and for recorded shows, which read
    // through the cursor instead.
    bool moreInput = (decoded || piped) && !recordedShow;
    // A piped input sets the length unless the command line does.
    const bool untilInputEnds = piped && !request.frames && !request.duration && !request.keysEnd;
    bool inputEnded = false;
    // The module's latest output. It is written again when a recorded show has no new frame, and
    // it becomes the file when a single image is asked for.
    hostkit::Image last;
    double lastSeconds = 0; // of the frame written last
    size_t played = 0;      // recorded frames the module has made
    int done = 0;
    // `done` grows only after a frame has been written in full, so after an interrupt or a break
    // it is the exact count of finished frames.
    for (; done < clip.frames && !Interrupted(); ++done) {
        const int i = done;
        // Computed from the index and not summed up, so rounding errors do not build up over a
        // long clip.
        const double t = i / clip.rate.value;
        bool fresh = true;
        if (recordedShow) {
            // Every recorded frame the module made by time t, as the live host made them, and
            // the last of them written; the render's last frame is the show's last.
            const bool final = i + 1 == clip.frames;
            const size_t before = played;
            // With recorded times 0, 0.016, 0.033 and 0.050 s and output at 25 fps, frame 0 makes
            // the first, frame 1 at 0.04 s makes the next two and writes the later one, and frame
            // 2 at 0.08 s makes the last. The test for `played == 0` makes the first recorded
            // frame due even if its time is after t, so there is a picture to write from the
            // start. `final` plays whatever rounding of the length left over.
            for (; played < request.recorded.size() &&
                   (played == 0 || final || request.recorded[played].seconds <= t);
                 ++played) {
                const hostkit::RecordedFrame& frame = request.recorded[played];
                if (synthetic)
                    picture = hostkit::DancerFrame(size.width, size.height, frame.inputSeconds);
                else if (decoded && !cursor.At(frame.inputSeconds, &picture, &error))
                    return fail(kExitFailed, error);
                // Parameters are keyed by show time, pictures by the input's own time, and the
                // module's clock by the recorded host time; the three need not agree.
                keys.Apply(session, frame.seconds);
                if (!session.SetPicture(picture, &error) ||
                    !session.Process(frame.hostSeconds, frame.bpm, frame.barPhase, &error))
                    return fail(kExitFailed, "the module failed recorded frame " +
                                                 std::to_string(played) + ": " + error);
                lastSeconds = frame.seconds;
            }
            // Between recorded frames the one before holds.
            fresh = played > before;
        } else {
            lastSeconds = t;
            if (i > 0 && synthetic)
                picture = hostkit::DancerFrame(size.width, size.height, t);
            // A clip longer than its input holds the input's last frame, or plays the input
            // again from its start.
            if (i > 0 && moreInput)
                moreInput = piped ? stream.Next(&picture) : reader.Next(&picture);
            // Leaves before the module runs, so a stream of 90 pictures ends with `done` at 90 and
            // no held picture is added.
            if (i > 0 && !moreInput && untilInputEnds) {
                inputEnded = true;
                break;
            }
            // A new pass begins at 0 and not at --ss: a 10 s input with --ss 4 plays 4 to 10 s,
            // then 0 to 10 s. The clip's time t runs on regardless.
            if (i > 0 && !moreInput && request.loop) {
                reader.Stop();
                moreInput = reader.Start(request.input, video, request.fps, 0, &error) &&
                            reader.Next(&picture);
                if (!moreInput)
                    return fail(kExitFailed, "cannot read input \"" + request.input +
                                                 "\" again from its start: " +
                                                 (error.empty() ? reader.Error() : error));
            }
            keys.Apply(session, t);
            if (!session.Frame(picture, t, request.bpm, &error))
                return fail(kExitFailed,
                            "the module failed frame " + std::to_string(i) + ": " + error);
        }
        // Without a new module frame there is nothing to check or read back, and `last` goes out
        // once more.
        if (fresh) {
            // Checked on each new frame, so a breach stops the render near the frame that caused
            // it.
            std::string violations = session.ViolationReport();
            if (!violations.empty())
                return fail(kExitFailed, violations);
            last = session.Output(0);
            // Every window shows the same picture with the same settings.
            for (int w = 1; w < session.Windows(); ++w)
                if (session.Output(w).rgba != last.rgba)
                    return fail(kExitFailed, "window " + std::to_string(w + 1) +
                                                 " shows another picture than window 1 at frame " +
                                                 std::to_string(i));
        }
        if (request.video && !writer.Write(last, &error))
            return fail(kExitFailed, error);
        // A single image is not written here; only the last frame is wanted, and that is known
        // after the loop.
        if (!request.video && request.images.IsSequence() &&
            !zyth_media::WriteImageFile(last, request.images.PathFor(request.startNumber + i),
                                        request.images.Format(), &error))
            return fail(kExitFailed, error);
        if (!request.contactSheet.empty() && sheet.Wants(i))
            sheet.Add(i, last);
        progress.Update(i + 1);
    }
    // From here on errors use Fail directly, since no progress line is left on the terminal.
    progress.Clear();
    reader.Stop();
    stream.Stop();
    session.Close();
    std::string violations = session.ViolationReport();
    if (!violations.empty())
        return Fail(kExitFailed, violations);

    // A pipe that ended also leaves `done` short of the clip, but that is a normal end. An
    // interrupt that comes after the last frame does not count as stopped.
    const bool stopped = done < clip.frames && !inputEnded;
    std::string wrote;
    // Runs after an interrupt too, so the frames written so far become a finished video.
    if (request.video && done > 0) {
        if (!writer.Finish(&error))
            return Fail(kExitFailed, error);
        wrote = request.videoPath + " (" + std::to_string(done) + " frames " +
                zyth_media::FormatFrameSize(size) + " at " + shownRate(clip.rate) + " fps)";
    } else if (!request.video && request.images.IsSequence() && done > 0) {
        wrote = std::to_string(done) + " frames " + zyth_media::FormatFrameSize(size) + ": " +
                request.images.PathFor(request.startNumber) + " .. " +
                request.images.PathFor(request.startNumber + done - 1);
    } else if (!request.video && !stopped) {
        // Reached only when the render was not stopped, because an earlier frame would not be the
        // picture asked for.
        const std::string path = request.images.PathFor(0);
        if (!zyth_media::WriteImageFile(last, path, request.images.Format(), &error))
            return Fail(kExitFailed, error);
        wrote = path + " (" + zyth_media::FormatFrameSize(size) + ", frame " +
                std::to_string(done - 1) + " at " + hostkit::FormatSeconds(lastSeconds) + " s)";
    }
    // Written after an interrupt as well, with the cells filled so far.
    if (!request.contactSheet.empty() && done > 0) {
        if (!sheet.Write(request.contactSheet, &error))
            return Fail(kExitFailed, error);
        wrote += (wrote.empty() ? "" : " and ") + request.contactSheet;
    }
    // An interrupted render returns its own status even though its files are complete, so a
    // calling script can tell a short result from a full one.
    if (stopped)
        return Fail(kExitInterrupted, "interrupted after " + std::to_string(done) + " of " +
                                          std::to_string(clip.frames) + " frames; " +
                                          (wrote.empty() ? "nothing written" : "wrote " + wrote));
    report << "wrote " << wrote << "\n";
    return kExitOk;
}

} // namespace zyth_render
