// zyth-render: drives the module through plugMain, as an FFGL host does, to render stills and
// clips, to time it, or to list what the module offers.
#include "Bench.h"
#include "Errors.h"
#include "FrameSize.h"
#include "ModulePath.h"
#include "OutputPattern.h"
#include "RenderJob.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>

using namespace zyth_render;

namespace {
const int kMaxFrames = 100000;
const double kMaxRate = 1000; // for both --fps and --bpm

const char kDescription[] =
    "Renders stills and clips through the Zyth Negalume FFGL module, or times it, driving it\n"
    "through its entry point exactly as a host does, on a headless OpenGL 4.1 context.";

const char kUsage[] =
    "\nUsage:\n"
    "  zyth-render --info [--module PATH]\n"
    "  zyth-render --in SRC --out OUT [--size WxH] [--frames N] [--fps F] [--bpm B]\n"
    "              [--set NAME=VALUE ...] [--module PATH]\n"
    "  zyth-render --bench [--in SRC] [--size WxH] [--frames N] [--set NAME=VALUE ...]\n"
    "              [--module PATH]\n";

class Formatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
};

const char kFooter[] =
    "Input: a PNG or JPEG file (8-bit; an RGBA PNG keeps its alpha), or synthetic:dancer, a\n"
    "  shaded figure dancing over full transparency, made for every frame at the render size.\n"
    "  An image of another size than --size is handed to the module as it is.\n"
    "Alpha: pictures are premultiplied on upload and un-premultiplied on write (rgb / alpha,\n"
    "  rounded; rgb 0 where alpha is 0). JPEG output drops alpha.\n"
    "Output: .png, .jpg or .jpeg. Without a pattern only the last frame is written; with a\n"
    "  frame-number pattern (%d, %Nd or %0Nd; %% for a percent sign) every frame is:\n"
    "  f%04d.png gives f0000.png, f0001.png, ...\n"
    "Time: frame i is rendered at host time i / F seconds with tempo B and bar phase\n"
    "  fract(t * B / 240) (four beats a bar). FX_DEMO_CLOCK is set, so the module's clock\n"
    "  follows that time rather than the wall clock.\n"
    "Parameters: NAME is a parameter's name or display name; VALUE a number in its range or,\n"
    "  for an option, its label or index. Both are case-insensitive; --info lists them.\n"
    "Bench: renders 10 warm-up frames, then times N frames (default 60) of the module at\n"
    "  --size (default 1280x720) from --in (default synthetic:dancer) at 60 fps and 120 bpm,\n"
    "  and as many of a copy pass the host draws itself (one texture read per pixel into the\n"
    "  same framebuffer). Each frame is timed on the CPU wall clock around the call and\n"
    "  glFinish; the medians and their ratio are printed, with the render scale the module\n"
    "  picks and its GPU time per pass group from its timer queries (FX_PASS_TIMES is set\n"
    "  for this; the module renders at least 60 frames so that they cover 30 frames after\n"
    "  the warm-up). It only measures.\n"
    "Exit status: 0 done; 1 the module or the render failed; 2 bad arguments or input, and\n"
    "  nothing was written.\n\n"
    "Examples:\n"
    "  zyth-render --info\n"
    "  zyth-render --in synthetic:dancer --out dancer.png\n"
    "  zyth-render --in photo.jpg --out negative.png --set Palette=Fire --set Glow=0.9\n"
    "  zyth-render --bench --size 1920x1080 --set Debris=0\n"
    "  zyth-render --in synthetic:dancer --out clip/f%04d.png --size 640x360 --frames 120 \\\n"
    "      --fps 30 --bpm 128 --set \"Material=Leaf Paper\" --set \"Motion Mode=Motion\"\n"
    "  ffmpeg -framerate 30 -i clip/f%04d.png clip.mp4";

std::string framesError(int frames) {
    return "--frames takes 1 .. " + std::to_string(kMaxFrames) + ", not " + std::to_string(frames);
}

bool withinRate(double value) {
    return std::isfinite(value) && value > 0 && value <= kMaxRate;
}
} // namespace

int main(int argc, char** argv) {
    CLI::App app(kDescription, "zyth-render");
    app.formatter(std::make_shared<Formatter>());
    app.footer(kFooter);
    bool info = false, bench = false;
    std::string modulePath = DefaultModulePath(argv[0]);
    std::string input, output, size;
    RenderRequest request;

    app.add_flag("--info", info, "List the module's identity and parameters");
    CLI::Option* benchFlag =
        app.add_flag("--bench", bench, "Time the module against a plain copy pass");
    app.add_option("--module", modulePath, "The FFGL module to load")
        ->type_name("PATH")
        ->capture_default_str();
    CLI::Option* inOption =
        app.add_option("--in", input, "Image file or synthetic:dancer (the --bench default)")
            ->type_name("SRC");
    CLI::Option* outOption =
        app.add_option("--out", output, "PNG/JPEG file, or a %d pattern for every frame")
            ->type_name("OUT");
    CLI::Option* sizeOption =
        app.add_option("--size", size,
                       "Render size (default: the image's; the dancer's 640x360, or 1280x720 "
                       "with --bench)")
            ->type_name("WxH");
    CLI::Option* framesOption =
        app.add_option("--frames", request.frames,
                       "Frames to render (--bench: frames timed, default 60)")
            ->type_name("N")
            ->capture_default_str();
    CLI::Option* fpsOption = app.add_option("--fps", request.fps, "Frames per second of host time")
                                 ->type_name("F")
                                 ->capture_default_str();
    CLI::Option* bpmOption = app.add_option("--bpm", request.bpm, "Tempo sent as beat info")
                                 ->type_name("B")
                                 ->capture_default_str();
    CLI::Option* setOption =
        app.add_option("--set", request.assignments, "Set a parameter; repeat for more")
            ->type_name("NAME=VALUE")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    const std::vector<CLI::Option*> renderOptions = {benchFlag,    inOption,  outOption, sizeOption,
                                                     framesOption, fpsOption, bpmOption, setOption};
    const std::vector<CLI::Option*> notForBench = {outOption, fpsOption, bpmOption};

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& e) {
        return Fail(kExitUsage, std::string(e.what()) + "; see --help");
    }

    request.modulePath = modulePath;
    if (info) {
        for (const CLI::Option* option : renderOptions)
            if (option->count() > 0)
                return Fail(kExitUsage, "--info takes only --module, not " + option->get_name());
        return RunInfo(request.modulePath);
    }
    std::string error;
    if (bench) {
        for (const CLI::Option* option : notForBench)
            if (option->count() > 0)
                return Fail(kExitUsage, "--bench takes no " + option->get_name() + "; see --help");
        BenchRequest benchRequest;
        benchRequest.modulePath = modulePath;
        benchRequest.input = inOption->empty() ? kSyntheticDancer : input;
        benchRequest.assignments = request.assignments;
        if (!framesOption->empty())
            benchRequest.frames = request.frames;
        if (!sizeOption->empty()) {
            std::optional<FrameSize> parsed = ParseFrameSize(size, &error);
            if (!parsed)
                return Fail(kExitUsage, error);
            benchRequest.size = *parsed;
        }
        if (benchRequest.frames < 1 || benchRequest.frames > kMaxFrames)
            return Fail(kExitUsage, framesError(benchRequest.frames));
        return RunBench(benchRequest);
    }
    if (inOption->empty() || outOption->empty())
        return Fail(kExitUsage, "give --info, --bench, or --in SRC and --out OUT; see --help");
    if (!sizeOption->empty()) {
        request.size = ParseFrameSize(size, &error);
        if (!request.size)
            return Fail(kExitUsage, error);
    }
    if (request.frames < 1 || request.frames > kMaxFrames)
        return Fail(kExitUsage, framesError(request.frames));
    if (!withinRate(request.fps) || !withinRate(request.bpm))
        return Fail(kExitUsage, "--fps and --bpm take numbers above 0 and up to " +
                                    std::to_string(static_cast<int>(kMaxRate)));
    std::optional<OutputPattern> pattern = OutputPattern::Parse(output, &error);
    if (!pattern)
        return Fail(kExitUsage, error);
    request.output = *pattern;
    request.input = input;
    return RunRender(request);
}
