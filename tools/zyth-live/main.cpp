// zyth-live: plays the module live in a window, as a small FFGL host, with every control on a
// panel, MIDI and OSC, and records a performance for zyth-render to render offline.
#include "CameraInput.h"
#include "FrameSize.h"
#include "HelpFormatter.h"
#include "LiveApp.h"
#include "ModulePath.h"
#include "Overwrite.h"
#include "Video.h"
#include "zyth/PackageVersion.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <iostream>

namespace {
const char kDescription[] =
    "Plays the Zyth Negalume FFGL module live in a window: a clip, an image or the synthetic\n"
    "dancer through the module, every parameter on a panel, tempo, looks, MIDI and OSC, and a\n"
    "recording of the performance that zyth-render --keys renders offline.";

// Written by hand and handed to the help formatter, so an option added in main has to be added
// here too.
const char kUsage[] =
    "\nUsage:\n"
    "  zyth-live [-i SRC] [--ss T] [--no-loop] [--size WxH] [--window WxH] [--bpm B]\n"
    "            [--look FILE] [--looks-dir DIR] [--osc-port P] [--osc-feedback HOST:PORT]\n"
    "            [--record FILE] [--record-video FILE] [-y | -n] [--paused] [--output]\n"
    "            [--output-monitor N] [--output-size WxH] [--output-background RRGGBB]\n"
    "            [--screenshot-after N FILE]... [--module PATH]\n"
    "  zyth-live --version\n";

// The 30 frames a second here and in the --record-video help repeat VideoRecording::kRate, so the
// three change together.
const char kFooter[] =
    "Keys: space pauses (the picture holds), . steps one frame, B shows the input while held,\n"
    "  F toggles fullscreen, O the output window, H the panel, S saves the output at full size\n"
    "  as zyth-live-NNNN.png, R starts and stops recording.\n"
    "Panel: double-click a control for its default; right-click a control, then move a MIDI\n"
    "  knob, to bind that knob (MIDI learn). Save and Load use NAME.look in the looks folder;\n"
    "  the MIDI mapping is saved beside it as NAME.midi.\n"
    "OSC (UDP, --osc-port): /zyth/NAME f (a parameter: a number in its range; an option's\n"
    "  index, or its label as s), /zyth/bpm f, /zyth/tap, /zyth/look s (a plain look name in\n"
    "  the looks folder). Anything else is ignored with one line on standard output. Every\n"
    "  value is sent back as /zyth/NAME f (and /zyth/bpm f) as it changes, to the controller\n"
    "  that last spoke or to --osc-feedback HOST:PORT.\n"
    "Recording: R, or --record FILE from the start, writes every control change as a\n"
    "  --key T:NAME=VALUE line, with the output size, every frame's clock, beat and place in\n"
    "  the input, the tempo and taps and the pauses; zyth-render -i SRC --keys FILE -o OUT\n"
    "  renders the show frame for frame as it was played (SRC the same input). An existing\n"
    "  --record file is replaced with -y, never with -n; without either a terminal is asked.\n"
    "Video: --record-video FILE writes the output as it is played, 30 frames a second; when\n"
    "  the encoder falls behind, frames are left out of the file, never the projector, and\n"
    "  counted on the status line and at the end.\n";

// RRGGBB, hex digits as in HTML colours.
std::optional<zyth_live::Colour> ParseColour(const std::string& text) {
    // The digit check comes before std::stoul, which would also take a sign, leading spaces or an
    // 0x prefix: "0x1234" has six characters but is refused for its x.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    // Six hex digits cannot overflow or make stoul throw. FF8000 gives red 255 / 255 = 1, green
    // 128 / 255, about 0.5, and blue 0.
    const unsigned long rgb = std::stoul(text, nullptr, 16);
    return zyth_live::Colour{static_cast<float>((rgb >> 16) & 0xFF) / 255,
                             static_cast<float>((rgb >> 8) & 0xFF) / 255,
                             static_cast<float>(rgb & 0xFF) / 255};
}

// Returns the exit status so that a failed check in main can print and leave in one statement.
int usage(const std::string& message) {
    std::cerr << "zyth-live: " << message << "; see --help\n";
    return zyth_live::kExitUsage;
}
} // namespace

// Declares the options, parses them, then checks the values that CLI11's own conversion leaves
// open, and calls RunLive only once the checks have passed. They run in a fixed order and the
// first that fails ends the program with one message, so a command line with two mistakes names
// just one.
int main(int argc, char** argv) {
    CLI::App app(kDescription, "zyth-live");
    app.formatter(std::make_shared<hostkit::HelpFormatter>(kUsage));
    app.footer(std::string(kFooter) + hostkit::kExitStatusHelp + ".");
    app.set_version_flag("--version", std::string("zyth-live ") + zyth::kPackageVersion,
                         "Print the package version and exit");
    zyth_live::LiveOptions options;
    // Set before the options are declared: the help text of --module quotes it, and parsing
    // replaces it only when --module is given.
    options.modulePath = hostkit::DefaultModulePath(argv[0]);
    // CLI11 keeps references to these and fills them in app.parse, so they must stay in scope
    // until then. The sizes and the colour arrive as text and are converted further down.
    std::string size, window, outputSize, outputBackground;
    std::vector<std::string> screenshot;
    app.add_option("-i,--in", options.input,
                   "Image, video or image sequence (through ffmpeg, looped), synthetic:dancer "
                   "(the default), or a camera as v4l2:/dev/videoN")
        ->type_name("SRC");
    CLI::Option* ssOption =
        app.add_option("--ss", options.startSeconds, "Start a clip at T seconds")->type_name("T");
    bool noLoop = false;
    app.add_flag("--no-loop", noLoop, "Play a clip once, then hold its last frame");
    app.add_option("--module", options.modulePath,
                   "The FFGL module to load (default: " + options.modulePath + ")")
        ->type_name("PATH");
    CLI::Option* sizeOption = app.add_option("--size", size,
                                             "The module's output size (default: the input's; the "
                                             "dancer's 640x360)")
                                  ->type_name("WxH");
    app.add_option("--window", window, "Window size (default 960x540)")->type_name("WxH");
    app.add_option("--bpm", options.bpm, "Starting tempo, 20 .. 300 (default 120)")->type_name("B");
    app.add_option("--look", options.look, "Load a look file (NAME=VALUE lines) at the start")
        ->type_name("FILE");
    app.add_option("--looks-dir", options.looksDir,
                   "Folder of looks by name (default: the --look file's folder, else the "
                   "working folder)")
        ->type_name("DIR");
    app.add_option("--osc-port", options.oscPort, "Listen for OSC on this UDP port")
        ->type_name("P");
    std::string feedback;
    app.add_option("--osc-feedback", feedback,
                   "Send every value as it changes to this OSC address (default: the OSC "
                   "controller that last spoke)")
        ->type_name("HOST:PORT");
    app.add_option("--record", options.record, "Record from the start into this keys file")
        ->type_name("FILE");
    app.add_option("--record-video", options.recordVideo,
                   "Write the output as it is played into this .mp4, .mov or .webm file (30 "
                   "frames a second, through ffmpeg)")
        ->type_name("FILE");
    bool overwrite = false, neverOverwrite = false;
    // Kept for the exclusion below: -y and -n together are a parse error, so the later choice
    // between them has no conflict to settle.
    CLI::Option* yesFlag =
        app.add_flag("-y", overwrite, "Overwrite an existing --record or --record-video file");
    app.add_flag("-n", neverOverwrite,
                 "Never overwrite an existing --record or --record-video file; stop instead")
        ->excludes(yesFlag);
    app.add_flag("--paused", options.paused, "Start paused");
    app.add_flag("--output", options.output,
                 "Show the module's picture in a window of its own, without panel (O toggles it)");
    CLI::Option* monitorOption =
        app.add_option("--output-monitor", options.outputMonitor,
                       "Put the output window fullscreen on monitor N, counted from 0")
            ->type_name("N");
    // Shares options.size with --size, so the two exclude each other; otherwise the later
    // conversion would silently win.
    CLI::Option* outputSizeOption =
        app.add_option("--output-size", outputSize,
                       "The size the module renders at, whatever the windows' sizes")
            ->type_name("WxH")
            ->excludes(sizeOption);
    app.add_option("--output-background", outputBackground,
                   "The colour behind transparent pixels of the output (default 000000)")
        ->type_name("RRGGBB");
    // Each use takes two values, and TakeAll joins the uses into one flat list: N1, FILE1, N2,
    // FILE2. The loop at the end of main walks it in pairs.
    app.add_option("--screenshot-after", screenshot,
                   "Save the window (the output window when open) as a PNG once N frames are "
                   "shown, or Ts seconds have passed, since the module's first; repeatable, "
                   "the program ends after the last (replaces FILE)")
        ->type_name("N FILE")
        ->expected(2)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // CLI11 reports --help and --version by throwing Success, which derives from ParseError, so it
    // has to be caught first or both would end as usage errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        return app.exit(helpOrVersion);
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }
    std::string error;
    options.loop = !noLoop;
    // Checked only when the option was given. A floating-point value can be infinite or NaN, and
    // NaN would slip past the < 0 test alone.
    if (!ssOption->empty() && (!std::isfinite(options.startSeconds) || options.startSeconds < 0))
        return usage("--ss takes seconds from 0");
    // Both output files go to one MayWrite call, so the decision about overwriting covers them
    // together, before RunLive starts.
    std::vector<std::string> written;
    for (const std::string& path : {options.record, options.recordVideo})
        if (!path.empty())
            written.push_back(path);
    // The pipe name is refused on its own, whatever format VideoFormatForPath gives it;
    // VideoRecording::Open makes a like check of its own when the file is opened.
    if (!options.recordVideo.empty() && (!zyth_media::VideoFormatForPath(options.recordVideo) ||
                                         options.recordVideo == zyth_media::kPipeName))
        return usage("--record-video takes a .mp4, .mov or .webm file");
    // With no file to write, the call is skipped and nothing can be asked. With neither flag the
    // mode is Ask.
    if (!written.empty() && !zyth_media::MayWrite(written,
                                                  overwrite        ? zyth_media::Overwrite::Always
                                                  : neverOverwrite ? zyth_media::Overwrite::Never
                                                                   : zyth_media::Overwrite::Ask,
                                                  &error))
        return usage(error);
    // Called for its success alone: the result is dropped, and a camera input it refuses ends here
    // as a usage error.
    if (zyth_live::IsCamera(options.input) && !zyth_live::CameraInput(options.input, &error))
        return usage(error);
    if (!sizeOption->empty()) {
        options.size = zyth_media::ParseFrameSize(size, &error);
        if (!options.size)
            return usage(error);
    }
    if (!window.empty()) {
        std::optional<zyth_media::FrameSize> parsed = zyth_media::ParseFrameSize(window, &error);
        if (!parsed)
            return usage(error);
        options.window = *parsed;
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(options.bpm >= 20 && options.bpm <= 300))
        return usage("--bpm takes 20 .. 300");
    if (options.oscPort < 0 || options.oscPort > 65535)
        return usage("--osc-port takes 1 .. 65535");
    if (!feedback.empty()) {
        // The last colon splits host from port, so colons inside the host part survive: a:b:9001
        // gives host a:b and port 9001.
        const size_t colon = feedback.rfind(':');
        const std::string port = colon == std::string::npos ? "" : feedback.substr(colon + 1);
        char* end = nullptr;
        const long number = std::strtol(port.c_str(), &end, 10);
        // An empty host or port is refused, and `*end` refuses trailing text such as 90x. A number
        // too large for long comes back as its limit and fails the range.
        if (colon == 0 || colon == std::string::npos || port.empty() || *end != '\0' ||
            number < 1 || number > 65535)
            return usage("--osc-feedback takes HOST:PORT, e.g. 192.168.1.20:9001");
        options.feedbackHost = feedback.substr(0, colon);
        options.feedbackPort = port;
    }
    if (!outputSizeOption->empty()) {
        options.size = zyth_media::ParseFrameSize(outputSize, &error);
        if (!options.size)
            return usage(error);
    }
    if (!monitorOption->empty()) {
        if (options.outputMonitor < 0 || options.outputMonitor > 63)
            return usage("--output-monitor takes a monitor number 0 .. 63");
        // Naming a monitor implies the output window, so --output need not be given with it.
        options.output = true;
    }
    if (!outputBackground.empty()) {
        std::optional<zyth_live::Colour> colour = ParseColour(outputBackground);
        if (!colour)
            return usage("--output-background takes a colour as RRGGBB, e.g. 000000 or 202020");
        options.outputBackground = *colour;
    }
    for (size_t i = 0; i + 1 < screenshot.size(); i += 2) {
        zyth_live::LiveOptions::Screenshot shot;
        shot.path = screenshot[i + 1];
        const std::string& when = screenshot[i];
        char* end = nullptr;
        // A trailing s marks seconds and anything else is read as a frame count: 2.5s is a time,
        // 150 a count.
        if (!when.empty() && when.back() == 's') {
            shot.seconds = std::strtod(when.c_str(), &end);
            // The number must end exactly at the final s, so 2xs is refused. The negated test
            // catches NaN, the upper bound infinity.
            if (end != when.c_str() + when.size() - 1 || !(shot.seconds >= 0) ||
                shot.seconds > 86400)
                return usage("--screenshot-after takes seconds as Ts, 0s .. 86400s");
            options.screenshots.push_back(shot);
            continue;
        }
        const long frames = std::strtol(when.c_str(), &end, 10);
        // An empty count needs no test of its own: strtol gives 0, below the minimum. The upper
        // bound keeps the cast to int lossless.
        if (*end != '\0' || frames < 1 || frames > 1000000)
            return usage("--screenshot-after takes a frame count 1 .. 1000000 and a .png file");
        shot.frames = static_cast<int>(frames);
        options.screenshots.push_back(shot);
    }
    return zyth_live::RunLive(options);
}
