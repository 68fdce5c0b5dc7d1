/*
 * Runs zyth-render through the shell for one look, decodes the PNG pictures and counts how far a
 * drawn picture lies from its reference. Each step reports its own failure, by exit status or by
 * false, so a caller checks the render and both reads before it compares.
 */
#include "support/GoldenLooks.h"

#include "support/ShellQuote.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace testing_support {

const std::vector<Look> kGoldenLooks = {
    {"defaults", {}},
    {"fire_person_studio3d", {"Palette=Fire", "Scope=Person", "Studio 3D=0.6"}},
    {"motion_mode", {"Motion Mode=Motion", "Motion=1"}},
    {"render_scale_50_inertia_2", {"Render Scale=50%", "Inertia=2"}},
};

namespace {
const size_t kDifferencesShown = 5;

// Adding 127 before the division rounds to the nearest step: 201 at alpha 128 is 25728, and 25855
// / 255 gives 101, where plain division would give 100. At alpha 0 every colour becomes 0, so
// colours hidden by full transparency never count as a difference.
int premultiplied(const uint8_t* pixel, int channel) {
    return channel == 3 ? pixel[3] : (pixel[channel] * pixel[3] + 127) / 255;
}
} // namespace

std::filesystem::path GoldenReference(const Look& look) {
    return std::filesystem::path(ZYTH_GOLDEN_DIR) / (std::string(look.name) + ".png");
}

int ExitStatus(int systemStatus) {
#if !defined(_WIN32)
    // A command ended by a signal has no exit code; -1 lies outside the 0 to 255 a real one can
    // have.
    return WIFEXITED(systemStatus) ? WEXITSTATUS(systemStatus) : -1;
#else
    return systemStatus;
#endif
}

int RenderLook(const Look& look, const std::filesystem::path& output,
               const std::vector<std::string>& extraArgs, const std::filesystem::path& errors) {
    std::string command = ShellQuoted(ZYTH_RENDER_PATH) + " --in synthetic:dancer --size 160x90" +
                          " --frames 30 --out " + ShellQuoted(output.string());
    for (const std::string& setting : look.settings)
        command += " --set " + ShellQuoted(setting);
    for (const std::string& arg : extraArgs)
        command += " " + ShellQuoted(arg);
    // The redirection stays outside the quotes, or the shell would pass it on as an argument.
    command += " 2>" + ShellQuoted(errors.string());
    return ExitStatus(std::system(command.c_str()));
}

bool ReadPng(const std::filesystem::path& path, Picture* picture) {
    int channels = 0;
    // The final 4 makes stb_image expand every file to RGBA, whatever channel count it reports.
    stbi_uc* pixels =
        stbi_load(path.string().c_str(), &picture->width, &picture->height, &channels, 4);
    if (!pixels)
        return false;
    picture->rgba.assign(pixels,
                         pixels + static_cast<size_t>(picture->width) * picture->height * 4);
    stbi_image_free(pixels);
    return true;
}

GoldenComparison CompareWithReference(const Picture& reference, const Picture& actual,
                                      int tolerance) {
    GoldenComparison comparison;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            // One index serves both pictures, so the reference must have the same size as the
            // actual one.
            const size_t at = (static_cast<size_t>(y) * actual.width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                const int want = premultiplied(&reference.rgba[at], c);
                const int got = premultiplied(&actual.rgba[at], c);
                const int difference = std::abs(got - want);
                comparison.largest = std::max(comparison.largest, difference);
                // Counted before the tolerance check, so a tolerance of 2 still records values
                // that are 2 off.
                comparison.overOne += difference > 1;
                if (difference <= tolerance)
                    continue;
                // Only the texts are capped: eight values beyond the tolerance leave five texts
                // and a count of 8.
                if (comparison.beyondShown.size() < kDifferencesShown)
                    comparison.beyondShown.push_back(
                        "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                        std::to_string(c) + ": " + std::to_string(got) + ", reference " +
                        std::to_string(want));
                ++comparison.beyond;
            }
        }
    }
    return comparison;
}

} // namespace testing_support
