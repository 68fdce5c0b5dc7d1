// zyth-live: plays the module live in a window, as a small FFGL host, with every control on a
// panel, MIDI and OSC, and records a performance for zyth-render to render offline.
#include "CameraInput.h"
#include "FrameSize.h"
#include "LiveApp.h"
#include "ModulePath.h"
#include "PackageVersion.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {
const char kDescription[] =
    "Plays the Zyth Negalume FFGL module live in a window: a clip, an image or the synthetic\n"
    "dancer through the module, every parameter on a panel, tempo, looks, MIDI and OSC, and a\n"
    "recording of the performance that zyth-render --keys renders offline.";

const char kFooter[] =
    "Keys: space pauses (the picture holds), . steps one frame, B shows the input while held,\n"
    "  F toggles fullscreen, O the output window, H the panel, S saves the output at full size\n"
    "  as zyth-live-NNNN.png, R starts and stops recording.\n"
    "Panel: double-click a control for its default; right-click a control, then move a MIDI\n"
    "  knob, to bind that knob (MIDI learn). Save and Load use NAME.look in the looks folder;\n"
    "  the MIDI mapping is saved beside it as NAME.midi.\n"
    "OSC (UDP, --osc-port): /zyth/NAME f (a parameter: a number in its range; an option's\n"
    "  index, or its label as s), /zyth/bpm f, /zyth/tap, /zyth/look s (a plain look name in\n"
    "  the looks folder). Anything else is ignored with one line on standard output.\n"
    "Recording: R, or --record FILE from the start, writes every control change as a\n"
    "  --key T:NAME=VALUE line; render it with zyth-render --in SRC --keys FILE --out OUT.\n";

// RRGGBB, hex digits as in HTML colours.
std::optional<zyth_live::Colour> ParseColour(const std::string& text) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    const unsigned long rgb = std::stoul(text, nullptr, 16);
    return zyth_live::Colour{static_cast<float>((rgb >> 16) & 0xFF) / 255,
                             static_cast<float>((rgb >> 8) & 0xFF) / 255,
                             static_cast<float>(rgb & 0xFF) / 255};
}

int usage(const std::string& message) {
    std::cerr << "zyth-live: " << message << "; see --help\n";
    return zyth_live::kExitUsage;
}
} // namespace

int main(int argc, char** argv) {
    CLI::App app(kDescription, "zyth-live");
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("zyth-live ") + zyth_render::kPackageVersion,
                         "Print the package version and exit");
    zyth_live::LiveOptions options;
    options.modulePath = hostkit::DefaultModulePath(argv[0]);
    std::string size, window, outputSize, outputBackground;
    std::vector<std::string> screenshot;
    app.add_option("--in", options.input,
                   "Image, video or image sequence (through ffmpeg, looped), synthetic:dancer, "
                   "or a camera as v4l2:/dev/videoN")
        ->type_name("SRC")
        ->capture_default_str();
    app.add_option("--module", options.modulePath, "The FFGL module to load")
        ->type_name("PATH")
        ->capture_default_str();
    CLI::Option* sizeOption = app.add_option("--size", size,
                                             "The module's output size (default: the input's; the "
                                             "dancer's 640x360)")
                                  ->type_name("WxH");
    app.add_option("--window", window, "Window size (default 960x540)")->type_name("WxH");
    app.add_option("--bpm", options.bpm, "Starting tempo, 20 .. 300")
        ->type_name("B")
        ->capture_default_str();
    app.add_option("--look", options.look, "Load a look file (NAME=VALUE lines) at the start")
        ->type_name("FILE");
    app.add_option("--looks-dir", options.looksDir,
                   "Folder of looks by name (default: the --look file's folder, else the "
                   "working folder)")
        ->type_name("DIR");
    app.add_option("--osc-port", options.oscPort, "Listen for OSC on this UDP port")
        ->type_name("P");
    app.add_option("--record", options.record, "Record from the start into this keys file")
        ->type_name("FILE");
    app.add_flag("--paused", options.paused, "Start paused");
    app.add_flag("--output", options.output,
                 "Show the module's picture in a window of its own, without panel (O toggles it)");
    CLI::Option* monitorOption =
        app.add_option("--output-monitor", options.outputMonitor,
                       "Put the output window fullscreen on monitor N, counted from 0")
            ->type_name("N");
    CLI::Option* outputSizeOption =
        app.add_option("--output-size", outputSize,
                       "The size the module renders at, whatever the windows' sizes")
            ->type_name("WxH")
            ->excludes(sizeOption);
    app.add_option("--output-background", outputBackground,
                   "The colour behind transparent pixels of the output (default 000000)")
        ->type_name("RRGGBB");
    app.add_option("--screenshot-after", screenshot,
                   "Save the window (the output window when open) as a PNG once N frames are "
                   "shown, or Ts seconds have passed, since the module's first; repeatable, "
                   "the program ends after the last")
        ->type_name("N FILE")
        ->expected(2)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        return app.exit(helpOrVersion);
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }
    std::string error;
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
    if (!(options.bpm >= 20 && options.bpm <= 300))
        return usage("--bpm takes 20 .. 300");
    if (options.oscPort < 0 || options.oscPort > 65535)
        return usage("--osc-port takes 1 .. 65535");
    if (!outputSizeOption->empty()) {
        options.size = zyth_media::ParseFrameSize(outputSize, &error);
        if (!options.size)
            return usage(error);
    }
    if (!monitorOption->empty()) {
        if (options.outputMonitor < 0 || options.outputMonitor > 63)
            return usage("--output-monitor takes a monitor number 0 .. 63");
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
        if (!when.empty() && when.back() == 's') {
            shot.seconds = std::strtod(when.c_str(), &end);
            if (end != when.c_str() + when.size() - 1 || !(shot.seconds >= 0) ||
                shot.seconds > 86400)
                return usage("--screenshot-after takes seconds as Ts, 0s .. 86400s");
            options.screenshots.push_back(shot);
            continue;
        }
        const long frames = std::strtol(when.c_str(), &end, 10);
        if (*end != '\0' || frames < 1 || frames > 1000000)
            return usage("--screenshot-after takes a frame count 1 .. 1000000 and a .png file");
        shot.frames = static_cast<int>(frames);
        options.screenshots.push_back(shot);
    }
    return zyth_live::RunLive(options);
}
