// zyth-smoke <module>: loads a built Zyth Negalume module and drives it only through plugMain,
// as an FFGL host does: identity, parameters, a GL instance processing frames on real pixels on
// a core context and on a compatibility-profile context (what a plain wglCreateContext gives),
// the performance log switched on by its marker file, teardown, and the host's GL state
// contract after every call. One line per problem; the exit code is non-zero when there is any.
#include "Host.h"
#include "HostSession.h"
#include "HostTextures.h"
#include "zyth/PackageVersion.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

namespace {

// The session only loads the module and lists its parameters, as a plugin browser does before
// anything is initialised; the run makes every further call itself.
// clang-format off
const hostkit::HostProfile kSmokeProfile = {
    "smoke", "parameters listed before initialise; every further call the run's own",
    true, false, false, false, false, false, false, false, 1};
// clang-format on

class Checks {
public:
    // Returns `ok` so that a caller can skip the steps depending on it. The message is built
    // before the call whether or not the check holds, so it must not touch anything `ok` guards,
    // such as the first element of a list that may be empty.
    bool Expect(bool ok, const std::string& problem) {
        ++total;
        if (!ok) {
            ++failed;
            std::printf("FAIL: %s\n", problem.c_str());
            // Flushed at once, so the problems found so far are still seen if a later call into
            // the module brings the process down.
            std::fflush(stdout);
        }
        return ok;
    }
    int total = 0;
    int failed = 0;
};

struct ParamExpectation {
    const char* name;
    uint32_t type;
};
// Only some of the module's parameters, looked up by name, so their order here and in the module
// does not matter; kParamCount covers the whole list.
const ParamExpectation kParams[] = {{"Palette", FF_TYPE_OPTION},     {"Invert", FF_TYPE_STANDARD},
                                    {"Glow", FF_TYPE_STANDARD},      {"Contrast", FF_TYPE_STANDARD},
                                    {"Motion_Mode", FF_TYPE_OPTION}, {"Inertia", FF_TYPE_STANDARD},
                                    {"Render_Scale", FF_TYPE_OPTION}};
const uint32_t kParamCount = 21;
// A position in Palette's option list, counted from 0. checkParameters verifies that it is Mono,
// and checkNegative sends the same number as the parameter's value.
const uint32_t kMonoPalette = 3;

// With the Mono palette, full inversion, no contrast shaping and no glow, a uniform grey comes
// back as its negative at the same alpha; alpha below 1 shows that premultiplication holds.
struct GreyCase {
    float grey;
    float alpha;
};
const GreyCase kGreys[] = {{0.25f, 1.0f}, {0.8f, 0.5f}};
const int kWidth = 64;
const int kHeight = 36;
const int kFrames = 3;
// Allows for rounding on the way through 8-bit textures and shaders: where 191 is expected, 188 to
// 194 pass.
const int kTolerance = 3; // in 1/255

// Builds a uniform premultiplied picture, so the grey is multiplied by alpha before rounding. Grey
// 0.25 at alpha 1 gives value 64 (63.75 rounded) and alpha 255; grey 0.8 at alpha 0.5 gives value
// 102 and alpha 128 (127.5 rounded up).
hostkit::Image greyImage(const GreyCase& grey) {
    hostkit::Image image;
    image.width = kWidth;
    image.height = kHeight;
    auto alpha = static_cast<uint8_t>(std::lround(grey.alpha * 255.f));
    auto value = static_cast<uint8_t>(std::lround(grey.grey * grey.alpha * 255.f));
    for (int i = 0; i < kWidth * kHeight; ++i)
        image.rgba.insert(image.rgba.end(), {value, value, value, alpha});
    return image;
}

std::string describe(const GreyCase& grey) {
    char text[64];
    std::snprintf(text, sizeof text, "grey %.2f at alpha %.2f", grey.grey, grey.alpha);
    return text;
}

// Sets a parameter found by name and reads it back.
void setByName(Checks& checks, hostkit::Host& host, void* instance,
               const std::vector<hostkit::ParamInfo>& params, const char* name, float value) {
    int index = host.FindParameter(params, name);
    // FindParameter's result must be tested while it is still signed: a negative index cast to
    // uint32_t would become a huge one.
    if (!checks.Expect(index >= 0, std::string("no parameter ") + name))
        return;
    auto at = static_cast<uint32_t>(index);
    checks.Expect(host.SetParameter(instance, at, value), std::string("set ") + name + " failed");
    // Exact comparison works because the values sent here, 0, 1 and 3, have exact float
    // representations; a value the module rounds or rescales would need a tolerance.
    checks.Expect(host.GetParameter(instance, at) == value,
                  std::string(name) + " does not read back the value set");
}

void checkIdentity(Checks& checks, hostkit::Host& host) {
    const PluginInfoStruct* info = host.Info();
    if (!checks.Expect(info != nullptr, "get info failed"))
        return;
    // The identifier is compared as exactly four bytes, with no terminating zero expected after
    // them.
    checks.Expect(std::memcmp(info->PluginUniqueID, "7K52", 4) == 0, "identifier is not 7K52");
    // The name sits in a fixed-size array that a long name can fill without a terminating zero, so
    // the search is bounded by the array's end instead of relying on strlen.
    const char* end = std::find(info->PluginName, info->PluginName + sizeof info->PluginName, '\0');
    std::string name(info->PluginName, end);
    checks.Expect(name == "Zyth Negalume", "name is \"" + name + "\", not \"Zyth Negalume\"");
    checks.Expect(info->APIMajorVersion == 2 && info->APIMinorVersion == 1, "API is not 2.1");
    checks.Expect(info->PluginType == FF_EFFECT, "plugin type is not effect");
}

void checkParameters(Checks& checks, hostkit::Host& host,
                     const std::vector<hostkit::ParamInfo>& params) {
    // A wrong count does not end the function: the lookups below go by name and still tell which
    // parameter is missing or has changed type.
    checks.Expect(params.size() == kParamCount, "parameter count is " +
                                                    std::to_string(params.size()) + ", not " +
                                                    std::to_string(kParamCount));
    for (const ParamExpectation& expected : kParams) {
        int index = host.FindParameter(params, expected.name);
        // The type is checked only when the name was found, since a negative index must not reach
        // params. A missing parameter therefore counts as one failure, not two.
        if (checks.Expect(index >= 0, std::string("no parameter ") + expected.name))
            checks.Expect(params[static_cast<size_t>(index)].type == expected.type,
                          std::string(expected.name) + " has type " +
                              std::to_string(params[static_cast<size_t>(index)].type));
    }
    int palette = host.FindParameter(params, "Palette");
    // The order of these conditions matters: the index is tested before it is used, and the option
    // count must exceed 3 before option 3 is read.
    checks.Expect(palette >= 0 &&
                      params[static_cast<size_t>(palette)].options.size() > kMonoPalette &&
                      params[static_cast<size_t>(palette)].options[kMonoPalette] == "Mono",
                  "Palette option 3 is not Mono");
}

// What a host's effect browser asks beside the core codes: a wrong kind of answer here crashes
// hosts while they list their plugins.
void checkBrowserQueries(Checks& checks, hostkit::Host& host,
                         const std::vector<hostkit::ParamInfo>& params) {
    // The answer is read as a pointer, not as a status. An error code such as FF_FAIL in its place
    // would be a non-null pointer that a host might follow, so it fails here.
    checks.Expect(host.Call(FF_GET_PLUGIN_SHORT_NAME, 0u, nullptr, "short name").PointerValue ==
                      nullptr,
                  "short name is not a null pointer");
    // Starts with zero sizes and no pixel buffer, so 160 x 90 can only have been filled in by the
    // module, and no pixels are asked for.
    GetThumbnailStruct thumbnail{0, 0, nullptr};
    checks.Expect(host.Call(FF_GET_THUMBNAIL, &thumbnail, nullptr, "thumbnail").UIntValue ==
                          FF_SUCCESS &&
                      thumbnail.width == 160 && thumbnail.height == 90,
                  "no 160 x 90 thumbnail");
    // The display name is asked of an instance, so one is created just for that query and removed
    // again below.
    void* instance = host.Instantiate(kWidth, kHeight);
    if (!checks.Expect(instance != nullptr, "browser queries: instantiate GL failed"))
        return;
    int volume = host.FindParameter(params, "Volume_3D");
    checks.Expect(volume >= 0 &&
                      host.DisplayName(instance, static_cast<uint32_t>(volume)) == "Volume 3D",
                  "display name of Volume_3D is not \"Volume 3D\"");
    checks.Expect(host.Deinstantiate(instance), "browser queries: deinstantiate GL failed");
}

// One instance per case, so nothing temporal carries over from another grey. `where` names the
// context in the checks' texts.
void checkNegative(Checks& checks, hostkit::Host& host,
                   const std::vector<hostkit::ParamInfo>& params, const GreyCase& grey,
                   const std::string& where = "") {
    const std::string what = where + describe(grey);
    void* instance = host.Instantiate(kWidth, kHeight);
    if (!checks.Expect(instance != nullptr, what + ": instantiate GL failed"))
        return;
    setByName(checks, host, instance, params, "Palette", static_cast<float>(kMonoPalette));
    setByName(checks, host, instance, params, "Invert", 1.f);
    setByName(checks, host, instance, params, "Contrast", 0.f);
    setByName(checks, host, instance, params, "Glow", 0.f);

    hostkit::Image input = greyImage(grey);
    hostkit::HostTexture texture;
    hostkit::HostFramebuffer target;
    checks.Expect(texture.Create(input), what + ": cannot create the input texture");
    checks.Expect(target.Create(kWidth, kHeight), what + ": cannot create the target");
    // A colour no case expects, so a frame that draws nothing cannot pass.
    target.Clear(1.f, 0.f, 1.f, 1.f);
    for (int frame = 0; frame < kFrames; ++frame) {
        checks.Expect(host.SetTime(instance, frame / 60.0), what + ": set time failed");
        checks.Expect(host.Process(instance, &texture, target),
                      what + ": process failed on frame " + std::to_string(frame));
    }

    // The negative of premultiplied grey g at alpha a is a - g in every colour channel.
    const int alpha = input.rgba[3];
    const int expected = alpha - input.rgba[0];
    hostkit::Image output = target.ReadImage();
    int wrong = 0;
    std::string first;
    for (size_t i = 0; i < output.rgba.size(); i += 4) {
        const uint8_t* p = &output.rgba[i];
        bool ok = std::abs(p[3] - alpha) <= kTolerance;
        for (int c = 0; c < 3; ++c)
            ok = ok && std::abs(p[c] - expected) <= kTolerance;
        if (!ok && wrong++ == 0)
            first = "pixel " + std::to_string(i / 4) + " is (" + std::to_string(p[0]) + ", " +
                    std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
                    std::to_string(p[3]) + ")";
    }
    checks.Expect(wrong == 0, what + ": " + std::to_string(wrong) + " pixels differ from (" +
                                  std::to_string(expected) + ", " + std::to_string(expected) +
                                  ", " + std::to_string(expected) + ", " + std::to_string(alpha) +
                                  ") by more than " + std::to_string(kTolerance) + "/255; " +
                                  first);
    texture.Release();
    target.Release();
    checks.Expect(host.Deinstantiate(instance), what + ": deinstantiate GL failed");
}

// A private Documents folder holding "ZythFX/perf_on", announced to the module through the
// environment variable behind one of its candidate folders before the first frame.
class PerfFolder {
public:
    // Makes the folder and marker first and sets the environment variable last, so the variable
    // never points at a folder that is not ready. Returns false if the folder cannot be made or
    // the variable cannot be set.
    bool Create() {
        namespace fs = std::filesystem;
        std::error_code error;
        // The clock's tick count makes the name differ from run to run, so an old perf.log is not
        // mistaken for this run's.
        root = fs::temp_directory_path(error) /
               ("zyth-smoke-perf-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        folder = root / "Documents" / "ZythFX";
        // A failed temp_directory_path leaves a relative root, so its error is tested before
        // anything is created. create_directories also returns false for a folder that already
        // exists, which keeps this one private to the run.
        if (error || !fs::create_directories(folder, error))
            return false;
        // The temporary stream is closed at the end of this statement, so the marker is on disk
        // before the variable is set.
        std::ofstream(folder / "perf_on").put('\n');
#ifdef _WIN32
        // The last candidate, PUBLIC\Documents\ZythFX\; the ones before it have no marker.
        return _putenv_s("PUBLIC", root.string().c_str()) == 0;
#else
        // The final 1 replaces a value the user's session may already have; it changes this
        // process's environment, not the session's.
        return setenv("XDG_DOCUMENTS_DIR", (root / "Documents").string().c_str(), 1) == 0;
#endif
    }
    // Deletes the whole tree, log included. The error_code form is used so that a failed deletion
    // cannot throw out of a destructor, and an empty root means there is nothing to delete.
    ~PerfFolder() {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    // Opens the log afresh on each call, so lines added since the last call are seen. A log that
    // does not exist yet gives an empty list, which checkPerfLog takes as "keep waiting".
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        // Binary mode keeps a carriage return as part of the line on Windows too, where it would
        // make the exact match in checkPerfLog fail.
        std::ifstream log(folder / "perf.log", std::ios::binary);
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

    std::filesystem::path root, folder;
};

// With the marker in place an instance writes its first line 5 s after its first frame.
void checkPerfLog(Checks& checks, hostkit::Host& host, const PerfFolder& perf) {
    void* instance = host.Instantiate(kWidth, kHeight);
    if (!checks.Expect(instance != nullptr, "perf log: instantiate GL failed"))
        return;
    hostkit::HostTexture texture;
    hostkit::HostFramebuffer target;
    checks.Expect(texture.Create(greyImage(kGreys[0])), "perf log: cannot create the input");
    checks.Expect(target.Create(kWidth, kHeight), "perf log: cannot create the target");
    // Taken before the first frame, so the measured time can only be slightly longer than the
    // module's own wait, not shorter.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    int frame = 0;
    // Runs until the log has a line, but for no more than about 8 s, so a module that never writes
    // one fails instead of hanging the run. The sleep at the end holds the loop to at most 50
    // frames a second, about 250 in the 5 s expected.
    for (; lines.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(8);
         ++frame) {
        host.SetTime(instance, frame / 60.0);
        if (!checks.Expect(host.Process(instance, &texture, target),
                           "perf log: process failed on frame " + std::to_string(frame)))
            break;
        lines = perf.Lines();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The figures' sizes depend on the machine; where each stands does not, up to overflow.
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  Zyth Negalume        64x36    )"
                          R"(scale 100%  [ \d]{2}\d+\.\d fps  gpu [ \d-]{2}\d+\.\d\d ms \(max )"
                          R"([ \d]{2}\d+\.\d\d\)  cpu [ \d]\d+\.\d\d ms \(max [ \d]\d+\.\d\d\))");
    // The two checks are joined by && because the second one's message reads lines[0]; with an
    // empty log it must not be evaluated.
    if (checks.Expect(lines.size() == 1, "perf log: " + std::to_string(lines.size()) +
                                             " lines in " + (perf.folder / "perf.log").string() +
                                             " after " + std::to_string(frame) + " frames") &&
        checks.Expect(std::regex_match(lines[0], line),
                      "perf log: unexpected line \"" + lines[0] + "\"")) {
        std::printf("zyth-smoke: perf.log after %.1f s: %s\n", seconds, lines[0].c_str());
        std::fflush(stdout);
    }
    // The 0.1 s below 5 is slack for timing. This catches a line written too early; a timeout
    // passes here, having already failed the line count above.
    checks.Expect(seconds >= 4.9,
                  "perf log: the first line came after " + std::to_string(seconds) + " s, not 5");
    texture.Release();
    target.Release();
    checks.Expect(host.Deinstantiate(instance), "perf log: deinstantiate GL failed");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zyth-smoke <path of ZythNegalume module>\n");
        return 2;
    }
    Checks checks;
    PerfFolder perf;
    checks.Expect(perf.Create(), "cannot create the performance log's marker folder");
    std::string error;
    hostkit::HostSession session(kSmokeProfile);
    if (!checks.Expect(session.Open(argv[1], &error), "cannot open the module: " + error))
        return EXIT_FAILURE;
    std::printf("zyth-smoke %s: OpenGL %s on %s\n", zyth::kPackageVersion,
                reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    checks.Expect(session.GetModule().setLogCallback != nullptr,
                  "the module does not export SetLogCallback");

    hostkit::Host& host = session.GetHost();
    checkIdentity(checks, host);
    checks.Expect(host.Initialise(), "initialise failed");
    std::vector<hostkit::ParamInfo> params = host.Parameters();
    checkParameters(checks, host, params);
    checkBrowserQueries(checks, host, params);
    for (const GreyCase& grey : kGreys)
        checkNegative(checks, host, params, grey);
    // Many hosts ask for no profile; the greys again there, then back on the core context.
    {
        std::unique_ptr<hostkit::GLContext> legacy =
            hostkit::GLContext::Create(&error, hostkit::GLProfile::Compatibility);
        if (checks.Expect(legacy != nullptr, "no compatibility-profile context: " + error)) {
            std::printf("zyth-smoke: compatibility profile: OpenGL %s\n",
                        reinterpret_cast<const char*>(glGetString(GL_VERSION)));
            for (const GreyCase& grey : kGreys)
                checkNegative(checks, host, params, grey, "compatibility profile, ");
        }
        legacy.reset();
        checks.Expect(session.MakeCurrent(), "cannot make the core context current again");
    }
    checkPerfLog(checks, host, perf);
    checks.Expect(session.Close(), "deinitialise failed");
    for (const std::string& violation : host.Violations())
        checks.Expect(false, "host GL state contract: " + violation);

    if (checks.failed)
        std::printf("zyth-smoke: %d of %d checks failed\n", checks.failed, checks.total);
    else
        std::printf("zyth-smoke: all %d checks held\n", checks.total);
    return checks.failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
