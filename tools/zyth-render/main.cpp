// zyth-render: drives the module through plugMain, as an FFGL host does, to render stills and
// clips, to time it, or to list what the module offers.
#include "Bench.h"
#include "Errors.h"
#include "FrameSize.h"
#include "HelpFormatter.h"
#include "HostProfile.h"
#include "LookFile.h"
#include "ModulePath.h"
#include "OutputPattern.h"
#include "Overwrite.h"
#include "RenderJob.h"
#include "ShowBench.h"
#include "SyntheticDancer.h"
#include "zyth/PackageVersion.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>

using namespace zyth_render;

namespace {
// Inclusive, so 1000 itself is accepted. The error message casts it to int, so a fractional limit
// would be shown cut short.
const double kMaxRate = 1000; // for both --fps and --bpm

const char kDescription[] =
    "Renders stills and clips through the Zyth Negalume FFGL module, or times it, driving it\n"
    "through its entry point exactly as a host does, on a headless OpenGL 4.1 context.";

// Written by hand and handed to the help formatter, so an option added in main appears here only
// when it is typed in as well.
const char kUsage[] =
    "\nUsage:\n"
    "  zyth-render --info [--module PATH]\n"
    "  zyth-render --version\n"
    "  zyth-render -i SRC -o OUT [-y | -n] [--size WxH] [--frames N | --duration S]\n"
    "              [--fps F] [--ss T] [--loop] [--start-number N] [--bpm B] [--look FILE]\n"
    "              [--set NAME=VALUE ...] [--key T:NAME=VALUE ...] [--keys FILE]\n"
    "              [--contact-sheet FILE.png] [--host-profile NAME] [--module PATH]\n"
    "  zyth-render --bench [-i SRC] [--size WxH] [--frames N] [--set NAME=VALUE ...]\n"
    "              [--module PATH]\n"
    "  zyth-render --bench --show [-i SRC] [--size WxH] [--set NAME=VALUE ...] [--module PATH]\n";

// Plain text joined into a std::string, not a printf format, so its percent signs reach the reader
// as written. The defaults it quotes repeat constants such as kDefaultFps and kPipeFps and must be
// kept in step with them.
const char kFooter[] =
    "Input: a PNG or JPEG file (8-bit; an RGBA PNG keeps its alpha); any video or image\n"
    "  sequence ffmpeg reads (in%04d.png), with alpha where the codec carries it (ProRes 4444,\n"
    "  QuickTime Animation, VP9 with alpha, PNG); or synthetic:dancer, a shaded figure dancing\n"
    "  over full transparency, made for every frame at the render size. -i - reads a stream\n"
    "  ffmpeg reads from standard input (yuv4mpegpipe, or NUT, which keeps alpha with raw\n"
    "  RGBA) to its end, at --fps (default 25), as its rate is not read ahead. A picture of\n"
    "  another size than --size is handed to the module as it is. --ss T starts a video at T\n"
    "  seconds; --loop plays it again from its start when it ends, as zyth-live does.\n"
    "Output: .png, .jpg or .jpeg. Without a pattern only the last frame is written; with a\n"
    "  frame-number pattern (%d, %Nd or %0Nd; %% for a percent sign) every frame is:\n"
    "  f%04d.png gives f0001.png, f0002.png, ... (from --start-number N, default 1, as\n"
    "  ffmpeg numbers them). Or a video through ffmpeg: .mp4 (H.264,\n"
    "  yuv420p, for sharing; odd sides are padded to even), .mov (ProRes 4444 with alpha) or\n"
    "  .webm (VP9 with alpha). A video is written under a temporary name and renamed when\n"
    "  complete. -o - writes a NUT stream of raw RGBA frames with their alpha to standard\n"
    "  output (for ffplay - or ffmpeg -i -), and every message goes to standard error.\n"
    "  An existing output is replaced with -y, never with -n; without either a\n"
    "  terminal is asked, and a run without one stops with nothing written.\n"
    "Alpha: pictures are premultiplied on upload and un-premultiplied on write (rgb / alpha,\n"
    "  rounded; rgb 0 where alpha is 0). JPEG drops alpha; .mp4 shows the picture over black.\n"
    "Length and clock: frame rate, size and length follow a video input unless --fps, --size,\n"
    "  --frames or --duration say otherwise (--fps resamples it; a clip longer than its input\n"
    "  holds the last frame, or loops with --loop); stills and the dancer render 1 frame at 60 fps "
    "by default.\n"
    "  Frame i is rendered at host time i / F seconds with tempo B and bar phase\n"
    "  fract(t * B / 240) (four beats a bar). FX_DEMO_CLOCK is set, so the module's clock\n"
    "  follows that time rather than the wall clock.\n"
    "Parameters: NAME is a parameter's name or display name; VALUE a number in its range or,\n"
    "  for an option, its label or index. Both are case-insensitive; --info lists them.\n"
    "  --set holds a value for the whole render. --key T:NAME=VALUE sets it at T seconds\n"
    "  (0 .. the clip's length): a range moves linearly from key to key, an option steps at\n"
    "  each key, and before its first key a parameter holds that key's value.\n"
    "  --look FILE sets the NAME=VALUE lines of a look file (as zyth-live saves them) before\n"
    "  any --set. --keys FILE adds the T:NAME=VALUE lines of a keys file (as zyth-live\n"
    "  records a performance); without --frames or --duration the render then lasts until\n"
    "  its last key. A keys file zyth-live recorded renders the show frame for frame: every\n"
    "  frame at its recorded clock and beat, on the input's picture it showed then (the same\n"
    "  input, looped as it was played), at the recorded size unless --size says. The clip\n"
    "  lasts as long as the show: at the input's rate (60 fps for stills and the dancer)\n"
    "  unless --fps says, each of its frames the show's latest frame by then.\n"
    "Progress: on a terminal, standard error shows the frame, frames per second and time left.\n"
    "  Ctrl-C stops after the current frame and completes what was written (exit status 130).\n"
    "Contact sheet: --contact-sheet FILE.png writes up to 12 evenly spaced frames of the render\n"
    "  in a grid, each labelled with its time and frame number.\n";

// Separate from kFooter because the list of host profiles, built at run time, goes between the
// two.
const char kFooterEnd[] =
    "Bench: renders 10 warm-up frames, then times N frames (default 60) of the module at\n"
    "  --size (default 1280x720) from --in (default synthetic:dancer) at 60 fps and 120 bpm,\n"
    "  and as many of a copy pass the host draws itself (one texture read per pixel into the\n"
    "  same framebuffer). Each frame is timed on the CPU wall clock around the call and\n"
    "  glFinish; the medians and their ratio are printed, with the render scale the module\n"
    "  picks and its GPU time per pass group from its timer queries (FX_PASS_TIMES is set\n"
    "  for this; the module renders at least 60 frames so that they cover 30 frames after\n"
    "  the warm-up). It only measures.\n";

// Starts in mid-sentence because it continues the exit status text that main puts directly before
// it; moving either one breaks that line of the help.
const char kExamples[] =
    "; 130 interrupted.\n\n"
    "Examples:\n"
    "  zyth-render --info\n"
    "  zyth-render -i synthetic:dancer -o dancer.png\n"
    "  zyth-render -i photo.jpg -o negative.png --set Palette=Fire --set Glow=0.9\n"
    "  zyth-render -i dance.mov -o preview.mp4 --size 640x360 --key 0:Glow=0 --key 3:Glow=1\n"
    "  zyth-render -i synthetic:dancer -o clip.mov --duration 4 --fps 30 --bpm 128 \\\n"
    "      --key 0:Palette=Fire --key 2:Palette=Mono --contact-sheet sheet.png\n"
    "  zyth-render -i loop.mov --loop --keys moves.keys -o moves.mov -y\n"
    "  zyth-render -i synthetic:dancer -o two.png --host-profile two-windows\n"
    "  zyth-render --bench --size 1920x1080 --set Debris=0";

// The footer's list of host profiles, each name over its indented summary.
std::string profilesHelp() {
    std::string text =
        "Host profiles: --host-profile NAME renders with the calls some hosts make (default:\n"
        "  default; --info and --bench always call as default); the checks after every call\n"
        "  are the same. With two windows the picture written is window 1's, and a frame\n"
        "  where window 2 shows another picture fails.\n";
    int count = 0;
    const hostkit::HostProfile* profiles = hostkit::HostProfiles(&count);
    for (int i = 0; i < count; ++i) {
        text += "  " + std::string(profiles[i].name) + "\n      ";
        // Copies the summary one character at a time, so that each line break in it is followed by
        // the same six-space indent as its first line. A summary of "a\nb" becomes two indented
        // lines.
        for (const char* c = profiles[i].summary; *c; ++c)
            text += *c == '\n' ? std::string("\n      ") : std::string(1, *c);
        text += "\n";
    }
    return text;
}

// Shared by the bench and render branches, so both report the same range.
std::string framesError(int frames) {
    return "--frames takes 1 .. " + std::to_string(kMaxFrames) + ", not " + std::to_string(frames);
}

// Zero is refused along with negative numbers, since frame i is placed at i / F seconds. Infinity
// and NaN fail the first test.
bool withinRate(double value) {
    return std::isfinite(value) && value > 0 && value <= kMaxRate;
}
} // namespace

// Works in a fixed order: parse the options, merge the look and keys files into the request, then
// branch to info, bench or render. The two file steps come first because the bench also takes the
// look's settings. Each bad argument found here ends the run with kExitUsage before the module is
// handed to RunInfo, RunBench, RunShowBench or RunRender, whose status becomes the exit status.
int main(int argc, char** argv) {
    CLI::App app(kDescription, "zyth-render");
    app.formatter(std::make_shared<hostkit::HelpFormatter>(kUsage));
    // The order matters: kExamples must follow kExitStatusHelp, whose last line it completes.
    app.footer(kFooter + profilesHelp() + kFooterEnd + hostkit::kExitStatusHelp + kExamples);
    app.set_version_flag("--version", std::string("zyth-render ") + zyth::kPackageVersion,
                         "Print the package version and exit");
    bool info = false, bench = false, show = false;
    // Worked out before the options are declared, because the help text of --module quotes it as
    // the default.
    std::string modulePath = hostkit::DefaultModulePath(argv[0]);
    std::string input, output, size, profileName;
    // This 1 is never used as a length: the value is read only when --frames was given. Otherwise
    // the render request stays without a frame count and the bench keeps its own default.
    int frames = 1;
    // Starting at kDefaultFps lets the rate check further down pass when --fps is absent; the
    // request gets a rate only when the option was given.
    double fps = kDefaultFps, duration = 0;
    // Some options below are bound straight to its fields, so parsing writes into it and it has to
    // outlive the parse. The others go through locals that need a check or conversion first.
    RenderRequest request;

    app.add_flag("--info", info,
                 "List the module's identity, the GL renderer it runs on and its parameters");
    CLI::Option* benchFlag =
        app.add_flag("--bench", bench, "Time the module against a plain copy pass");
    // The needs() link makes the parser refuse --show without --bench, so the code below looks at
    // show only inside the bench branch.
    CLI::Option* showFlag =
        app.add_flag("--show", show,
                     "With --bench: the longest single call of a show that two more instances "
                     "join")
            ->needs(benchFlag);
    app.add_option("--module", modulePath, "The FFGL module to load (default: " + modulePath + ")")
        ->type_name("PATH");
    // Has no default here because the modes differ: the bench falls back to the dancer, while a
    // render insists on a source.
    CLI::Option* inOption =
        app.add_option("-i,--in", input,
                       "Image, video or image sequence, synthetic:dancer (the --bench default), or "
                       "- for standard input")
            ->type_name("SRC");
    CLI::Option* outOption = app.add_option("-o,--out", output,
                                            "PNG/JPEG file, a %d pattern for every frame, .mp4, "
                                            ".mov or .webm, or - (a NUT stream)")
                                 ->type_name("OUT");
    // Kept as text and parsed later, so that the size of a recorded show can be put in the same
    // string when the option is absent.
    CLI::Option* sizeOption =
        app.add_option("--size", size,
                       "Render size (default: the input's; the dancer's 640x360, or 1280x720 "
                       "with --bench)")
            ->type_name("WxH");
    CLI::Option* framesOption =
        app.add_option("--frames", frames,
                       "Frames to render (default: the video's length, else 1; --bench: frames "
                       "timed, default 60)")
            ->type_name("N");
    // The parser refuses --duration together with --frames, so at most one of the two reaches the
    // request.
    CLI::Option* durationOption =
        app.add_option("--duration", duration, "Seconds to render, instead of --frames (not both)")
            ->type_name("S")
            ->excludes(framesOption);
    CLI::Option* fpsOption =
        app.add_option("--fps", fps, "Frames per second (default: the video's rate, else 60)")
            ->type_name("F");
    CLI::Option* bpmOption =
        app.add_option("--bpm", request.bpm, "Tempo sent as beat info (default 120)")
            ->type_name("B");
    // Two flags for three outcomes: -y replaces, -n stops, and neither leaves the question to be
    // asked. The exclusion below rules out both at once.
    bool overwrite = false, neverOverwrite = false;
    CLI::Option* yesFlag = app.add_flag("-y", overwrite, "Overwrite existing output files");
    CLI::Option* noFlag =
        app.add_flag("-n", neverOverwrite, "Never overwrite existing output files; stop instead")
            ->excludes(yesFlag);
    CLI::Option* ssOption =
        app.add_option("--ss", request.startSeconds,
                       "Start a video input at T seconds (as ffmpeg's -ss before -i)")
            ->type_name("T");
    CLI::Option* loopFlag = app.add_flag("--loop", request.loop,
                                         "Play a video input again from its start when it ends");
    CLI::Option* startOption =
        app.add_option("--start-number", request.startNumber,
                       "The number of the first file an -o %d pattern writes (default 1)")
            ->type_name("N");
    // With expected(1) each --set takes a single value, so it does not swallow the words after it,
    // and TakeAll keeps the values of all repeats in order. "--set Palette=Fire --set Glow=0.9"
    // gives two assignments.
    CLI::Option* setOption =
        app.add_option("--set", request.assignments, "Set a parameter; repeat for more")
            ->type_name("NAME=VALUE")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    CLI::Option* keyOption =
        app.add_option("--key", request.keys,
                       "Key a parameter at T seconds; repeat for more keys and parameters")
            ->type_name("T:NAME=VALUE")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    std::string lookPath, keysPath;
    CLI::Option* lookOption =
        app.add_option("--look", lookPath, "Set the NAME=VALUE lines of a look file first")
            ->type_name("FILE");
    CLI::Option* keysOption =
        app.add_option("--keys", keysPath, "Add the T:NAME=VALUE keys of a recorded performance")
            ->type_name("FILE");
    CLI::Option* sheetOption =
        app.add_option("--contact-sheet", request.contactSheet,
                       "Also write a grid of evenly spaced frames with their times")
            ->type_name("FILE.png");
    CLI::Option* profileOption =
        app.add_option("--host-profile", profileName,
                       "Call the module the way some hosts do (see below; default: default)")
            ->type_name("NAME");
    // Every option except --info and --module, for the check that --info stands alone. A new
    // option has to be added here, or --info would silently ignore it.
    const std::vector<CLI::Option*> renderOptions = {
        benchFlag,  showFlag,  inOption,  outOption, sizeOption,  framesOption,  durationOption,
        fpsOption,  bpmOption, setOption, keyOption, sheetOption, profileOption, lookOption,
        keysOption, yesFlag,   noFlag,    ssOption,  loopFlag,    startOption};
    // The options a bench refuses. Left out are --in, --size, --frames, --set and --look, which it
    // uses, and the two bench flags themselves; --frames with --show is refused separately.
    const std::vector<CLI::Option*> notForBench = {
        outOption,  durationOption, fpsOption, bpmOption, keyOption, sheetOption, profileOption,
        keysOption, yesFlag,        noFlag,    ssOption,  loopFlag,  startOption};

    try {
        // Throws for --help and --version as well as for errors, so both ways out are handled as
        // exceptions.
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        // Success derives from ParseError in CLI11, so this handler has to come first; otherwise a
        // request for help would be reported as a usage error. The exit call prints the text and
        // returns 0.
        return app.exit(helpOrVersion);
    } catch (const CLI::ParseError& e) {
        // Goes through Fail instead of app.exit, so that a bad command line ends with this tool's
        // own usage status and not one of CLI11's codes.
        return Fail(kExitUsage, std::string(e.what()) + "; see --help");
    }

    request.modulePath = modulePath;
    std::string error;
    if (!lookOption->empty()) {
        std::string text;
        std::vector<std::string> lines;
        if (!hostkit::ReadTextFile(lookPath, &text, &error) ||
            !hostkit::ParseLook(text, &lines, &error))
            return Fail(kExitUsage, "bad --look: " + error);
        // Inserted at the front, so that the look comes before any --set. A look with Glow=0.2 and
        // --set Glow=0.9 give the list Glow=0.2, Glow=0.9, with the command line's value last.
        request.assignments.insert(request.assignments.begin(), lines.begin(), lines.end());
    }
    if (!keysOption->empty()) {
        std::string text;
        hostkit::Performance performance;
        if (!hostkit::ReadTextFile(keysPath, &text, &error) ||
            !hostkit::ParsePerformance(text, &performance, &error))
            return Fail(kExitUsage, "bad --keys: " + error);
        // Keys from the file go after those given with --key, so both can be used in one render.
        request.keys.insert(request.keys.end(), performance.keys.begin(), performance.keys.end());
        // Only a default for the length: --frames or --duration still decides when given.
        request.keysEnd = performance.lastSeconds;
        request.recorded = performance.frames;
        // A keys file without recorded frames is just a list of keys and may be combined with the
        // options refused here.
        if (!request.recorded.empty()) {
            // These four would each contradict the recording, which already fixes the number of
            // frames and which input picture each one shows. The first one found is named in the
            // message.
            for (const CLI::Option* option : {framesOption, durationOption, ssOption, loopFlag})
                if (option->count() > 0)
                    return Fail(kExitUsage, "--keys " + keysPath +
                                                " holds a recorded show, which sets the frames and "
                                                "the input's place; it takes no " +
                                                option->get_name());
            // Writes the recorded size as if it had been typed, so 1280 by 720 becomes "1280x720"
            // and takes the same parse as --size below. An explicit --size wins, and a width of 0
            // leaves the usual default in place.
            if (performance.width > 0 && sizeOption->empty())
                size = std::to_string(performance.width) + "x" + std::to_string(performance.height);
        }
    }
    if (info) {
        // Counts the uses of each option instead of comparing values, so an option given with its
        // default value is refused too. As --bench is in the list, --info --bench also ends here.
        for (const CLI::Option* option : renderOptions)
            if (option->count() > 0)
                return Fail(kExitUsage, "--info takes only --module, not " + option->get_name());
        return RunInfo(request.modulePath);
    }
    if (bench) {
        // Refusing these is better than dropping them, since a bench run with --fps 30 would still
        // be timed at its own fixed rate.
        for (const CLI::Option* option : notForBench)
            if (option->count() > 0)
                return Fail(kExitUsage, "--bench takes no " + option->get_name() + "; see --help");
        BenchRequest benchRequest;
        benchRequest.modulePath = modulePath;
        benchRequest.input = inOption->empty() ? hostkit::kSyntheticDancer : input;
        benchRequest.assignments = request.assignments;
        // Copied only when given, as the local's starting value of 1 is not the bench's default.
        if (!framesOption->empty())
            benchRequest.frames = frames;
        // Tests the option, not the text: the text can be filled from a keys file only with
        // --keys, which the bench has refused by now.
        if (!sizeOption->empty()) {
            std::optional<zyth_media::FrameSize> parsed = zyth_media::ParseFrameSize(size, &error);
            if (!parsed)
                return Fail(kExitUsage, error);
            benchRequest.size = *parsed;
        }
        // Also runs on the default count, so whatever reaches RunBench lies in 1 .. kMaxFrames.
        if (benchRequest.frames < 1 || benchRequest.frames > kMaxFrames)
            return Fail(kExitUsage, framesError(benchRequest.frames));
        if (show) {
            // Cannot be part of notForBench, because a plain bench does take --frames; only the
            // show has the fixed length kShowFrames.
            if (!framesOption->empty())
                return Fail(kExitUsage, "--bench --show plays a show of its own length; it takes "
                                        "no --frames");
            return RunShowBench(benchRequest);
        }
        return RunBench(benchRequest);
    }
    // From here on the run is a render, which needs both ends named.
    if (inOption->empty() || outOption->empty())
        return Fail(kExitUsage, "give --info, --bench, or -i SRC and -o OUT; see --help");
    request.overwrite = overwrite        ? zyth_media::Overwrite::Always
                        : neverOverwrite ? zyth_media::Overwrite::Never
                                         : zyth_media::Overwrite::Ask;
    // The finite test is needed for NaN, which is not below 0 and would pass the second
    // comparison. 0, the default, starts at the beginning.
    if (!std::isfinite(request.startSeconds) || request.startSeconds < 0)
        return Fail(kExitUsage, "--ss takes seconds from 0");
    if (request.startNumber < 0)
        return Fail(kExitUsage, "--start-number takes a number from 0");
    // Tests the text and not the option, so that a size taken from a recorded show is parsed as
    // well. With neither, request.size stays empty and the render follows its input.
    if (!size.empty()) {
        request.size = zyth_media::ParseFrameSize(size, &error);
        if (!request.size)
            return Fail(kExitUsage, error);
    }
    // An empty request.frames tells the render to work out the length itself, so it must not be
    // filled with the local's default.
    if (!framesOption->empty()) {
        if (frames < 1 || frames > kMaxFrames)
            return Fail(kExitUsage, framesError(frames));
        request.frames = frames;
    }
    if (!durationOption->empty()) {
        // As with --ss, NaN would slip past the comparison alone. Zero is refused here because a
        // clip needs some length.
        if (!std::isfinite(duration) || duration <= 0)
            return Fail(kExitUsage, "--duration takes seconds above 0");
        request.duration = duration;
    }
    // Left empty without --fps, so that a video input can set the rate; copying the default of 60
    // would override it.
    if (!fpsOption->empty())
        request.fps = fps;
    // Checked whether or not the options were given; the defaults of 60 and 120 pass.
    if (!withinRate(fps) || !withinRate(request.bpm))
        return Fail(kExitUsage, "--fps and --bpm take numbers above 0 and up to " +
                                    std::to_string(static_cast<int>(kMaxRate)));
    if (!profileOption->empty()) {
        // A null result means the name is unknown. Without the option the request keeps the
        // default profile it was created with.
        request.profile = hostkit::FindHostProfile(profileName);
        if (!request.profile)
            return Fail(kExitUsage, "unknown host profile \"" + profileName +
                                        "\"; valid: " + hostkit::HostProfileNames());
    }
    // The empty test comes first because no contact sheet is the normal case; the format is judged
    // by the file name alone.
    if (!request.contactSheet.empty() &&
        zyth_media::FormatForPath(request.contactSheet) != zyth_media::ImageFormat::Png)
        return Fail(kExitUsage, "bad --contact-sheet \"" + request.contactSheet +
                                    "\": expected a .png file name");
    // The output name picks the kind of render. Video is tried first: preview.mp4 sets
    // request.video and videoPath, while f%04d.png is no video and goes on to the pattern parser,
    // which also reports names that fit neither.
    request.video = zyth_media::VideoFormatForPath(output);
    if (request.video) {
        request.videoPath = output;
    } else {
        std::optional<zyth_media::OutputPattern> pattern =
            zyth_media::OutputPattern::Parse(output, &error);
        if (!pattern)
            return Fail(kExitUsage, error);
        request.images = *pattern;
    }
    // Set only now because the bench branch has its own request and its own default source.
    request.input = input;
    return RunRender(request);
}
