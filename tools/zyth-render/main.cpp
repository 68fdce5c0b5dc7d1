// zyth-render: drives the module through plugMain, as an FFGL host does, to render stills and
// clips or to list what the module offers.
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
    "Renders stills and clips through the Zyth Negalume FFGL module, driving it through its\n"
    "entry point exactly as a host does, on a headless OpenGL 4.1 context.";

const char kUsage[] =
    "\nUsage:\n"
    "  zyth-render --info [--module PATH]\n"
    "  zyth-render --in SRC --out OUT [--size WxH] [--frames N] [--fps F] [--bpm B]\n"
    "              [--set NAME=VALUE ...] [--module PATH]\n";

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
    "Exit status: 0 done; 1 the module or the render failed; 2 bad arguments or input, and\n"
    "  nothing was written.\n\n"
    "Examples:\n"
    "  zyth-render --info\n"
    "  zyth-render --in synthetic:dancer --out dancer.png\n"
    "  zyth-render --in photo.jpg --out negative.png --set Palette=Fire --set Glow=0.9\n"
    "  zyth-render --in synthetic:dancer --out clip/f%04d.png --size 640x360 --frames 120 \\\n"
    "      --fps 30 --bpm 128 --set \"Material=Leaf Paper\" --set \"Motion Mode=Motion\"\n"
    "  ffmpeg -framerate 30 -i clip/f%04d.png clip.mp4";

bool withinRate(double value) {
    return std::isfinite(value) && value > 0 && value <= kMaxRate;
}
} // namespace

int main(int argc, char** argv) {
    CLI::App app(kDescription, "zyth-render");
    app.formatter(std::make_shared<Formatter>());
    app.footer(kFooter);
    bool info = false;
    std::string modulePath = DefaultModulePath(argv[0]);
    std::string input, output, size;
    RenderRequest request;

    app.add_flag("--info", info, "List the module's identity and parameters");
    app.add_option("--module", modulePath, "The FFGL module to load")
        ->type_name("PATH")
        ->capture_default_str();
    CLI::Option* inOption =
        app.add_option("--in", input, "Image file or synthetic:dancer")->type_name("SRC");
    CLI::Option* outOption =
        app.add_option("--out", output, "PNG/JPEG file, or a %d pattern for every frame")
            ->type_name("OUT");
    CLI::Option* sizeOption =
        app.add_option("--size", size, "Render size (default: the image's, 640x360 for the dancer)")
            ->type_name("WxH");
    const std::vector<CLI::Option*> renderOptions = {
        inOption,
        outOption,
        sizeOption,
        app.add_option("--frames", request.frames, "Frames to render")
            ->type_name("N")
            ->capture_default_str(),
        app.add_option("--fps", request.fps, "Frames per second of host time")
            ->type_name("F")
            ->capture_default_str(),
        app.add_option("--bpm", request.bpm, "Tempo sent as beat info")
            ->type_name("B")
            ->capture_default_str(),
        app.add_option("--set", request.assignments, "Set a parameter; repeat for more")
            ->type_name("NAME=VALUE")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll),
    };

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
    if (inOption->empty() || outOption->empty())
        return Fail(kExitUsage, "give --info, or --in SRC and --out OUT; see --help");
    std::string error;
    if (!sizeOption->empty()) {
        request.size = ParseFrameSize(size, &error);
        if (!request.size)
            return Fail(kExitUsage, error);
    }
    if (request.frames < 1 || request.frames > kMaxFrames)
        return Fail(kExitUsage, "--frames takes 1 .. " + std::to_string(kMaxFrames) + ", not " +
                                    std::to_string(request.frames));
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
