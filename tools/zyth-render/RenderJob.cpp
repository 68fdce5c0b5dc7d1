#include "RenderJob.h"

#include "Errors.h"
#include "GLContext.h"
#include "Host.h"
#include "ImageIO.h"
#include "InfoTable.h"
#include "Module.h"
#include "ParamAssignment.h"
#include "SyntheticDancer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace zyth_render {

namespace {
const FrameSize kDancerSize{640, 360};
const FrameSize kInfoSize{64, 36};
const size_t kViolationsShown = 10;

// A GL context with the module loaded and, once instantiated, one instance of it.
class ModuleSession {
public:
    ModuleSession() = default;
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;
    ~ModuleSession() { Close(); }

    bool Open(const std::string& path, std::string* error) {
        context = hostkit::GLContext::Create(error);
        if (!context)
            return false;
        module = hostkit::Module::Load(path, error);
        if (!module)
            return false;
        host = std::make_unique<hostkit::Host>(*module);
        if (!host->Initialise()) {
            *error = path + " failed to initialise";
            return false;
        }
        return true;
    }

    bool Instantiate(FrameSize size) {
        instance = host->Instantiate(size.width, size.height);
        return instance != nullptr;
    }

    // Hands everything back to the module, as a host does before unloading it.
    void Close() {
        if (!host || closed)
            return;
        if (instance)
            host->Deinstantiate(instance);
        instance = nullptr;
        host->Deinitialise();
        closed = true;
    }

    // Every breach of the host's GL state contract so far, as one error; empty when none.
    std::string ViolationReport() const {
        const std::vector<std::string>& violations = host->Violations();
        if (violations.empty())
            return "";
        std::string report = "the module broke the host's GL state contract (" +
                             std::to_string(violations.size()) + " problems):";
        for (size_t i = 0; i < violations.size() && i < kViolationsShown; ++i)
            report += "\n  " + violations[i];
        return report;
    }

    hostkit::Host& Host() { return *host; }
    void* Instance() const { return instance; }

private:
    std::unique_ptr<hostkit::GLContext> context;
    std::unique_ptr<hostkit::Module> module;
    std::unique_ptr<hostkit::Host> host;
    void* instance = nullptr;
    bool closed = false;
};

// Frames render faster or slower than real time, so the module's clock must follow the host's
// time rather than the wall clock; the module reads this once, at its first frame.
void useHostDrivenClock() {
#if defined(_WIN32)
    _putenv_s("FX_DEMO_CLOCK", "1");
#else
    setenv("FX_DEMO_CLOCK", "1", 0);
#endif
}

// A record's fixed-size text field, NUL-padded only when shorter than the field.
template <size_t N> std::string fixedText(const char (&field)[N]) {
    return std::string(field, std::find(field, field + N, '\0'));
}

std::string sizeText(FrameSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Folders are not created: a missing one is more likely a typo than a wish.
std::string missingFolder(const RenderRequest& request) {
    int files = request.output.IsSequence() ? request.frames : 1;
    for (int i = 0; i < files; ++i) {
        std::filesystem::path folder =
            std::filesystem::path(request.output.PathFor(i)).parent_path();
        std::error_code error;
        if (!folder.empty() && !std::filesystem::is_directory(folder, error))
            return folder.string();
    }
    return "";
}
} // namespace

int RunInfo(const std::string& modulePath) {
    ModuleSession session;
    std::string error;
    if (!session.Open(modulePath, &error))
        return Fail(kExitFailed, error);
    // Display names come from an instance.
    if (!session.Instantiate(kInfoSize))
        return Fail(kExitFailed, modulePath + " failed to instantiate");
    hostkit::Host& host = session.Host();
    std::vector<hostkit::ParamInfo> params = host.Parameters(session.Instance());
    const PluginInfoStruct* info = host.Info();
    const PluginExtendedInfoStruct* extended = host.ExtendedInfo();
    if (!info || !extended)
        return Fail(kExitFailed, modulePath + " does not describe itself");
    ModuleIdentity identity;
    identity.path = modulePath;
    identity.name = fixedText(info->PluginName);
    identity.id = fixedText(info->PluginUniqueID);
    identity.apiMajor = info->APIMajorVersion;
    identity.apiMinor = info->APIMinorVersion;
    identity.versionMajor = extended->PluginMajorVersion;
    identity.versionMinor = extended->PluginMinorVersion;
    session.Close();
    std::string violations = session.ViolationReport();
    if (!violations.empty())
        return Fail(kExitFailed, violations);
    std::cout << FormatInfo(identity, params);
    return kExitOk;
}

int RunRender(const RenderRequest& request) {
    std::string error;
    const bool synthetic = request.input == kSyntheticDancer;
    hostkit::Image picture;
    if (!synthetic) {
        if (request.input.rfind("synthetic:", 0) == 0)
            return Fail(kExitUsage, "unknown source \"" + request.input +
                                        "\"; valid: " + kSyntheticDancer + " or an image file");
        std::optional<hostkit::Image> read = ReadImageFile(request.input, &error);
        if (!read)
            return Fail(kExitUsage, error);
        picture = std::move(*read);
        if (picture.width > kMaxSide || picture.height > kMaxSide)
            return Fail(kExitUsage, "input \"" + request.input + "\" is " +
                                        sizeText({picture.width, picture.height}) +
                                        "; sides above " + std::to_string(kMaxSide) +
                                        " are not supported");
    }
    const FrameSize size = request.size ? *request.size
                           : synthetic  ? kDancerSize
                                        : FrameSize{picture.width, picture.height};
    std::string folder = missingFolder(request);
    if (!folder.empty())
        return Fail(kExitUsage, "output folder \"" + folder + "\" does not exist");

    useHostDrivenClock();
    ModuleSession session;
    if (!session.Open(request.modulePath, &error))
        return Fail(kExitFailed, error);
    if (!session.Instantiate(size))
        return Fail(kExitFailed,
                    request.modulePath + " failed to instantiate at " + sizeText(size));
    hostkit::Host& host = session.Host();
    void* instance = session.Instance();
    std::vector<hostkit::ParamInfo> params = host.Parameters(instance);
    std::vector<ParamAssignment> assignments;
    for (const std::string& text : request.assignments) {
        std::optional<ParamAssignment> assignment = ResolveAssignment(text, params, &error);
        if (!assignment)
            return Fail(kExitUsage, error);
        assignments.push_back(*assignment);
    }
    for (const ParamAssignment& assignment : assignments) {
        const hostkit::ParamInfo& param = params[assignment.index];
        if (!host.SetParameter(instance, assignment.index, assignment.value))
            return Fail(kExitFailed, "the module refused " + param.name + " = " +
                                         DescribeValue(param, assignment.value));
        // Read back, so the line shows what the module holds.
        std::cout << param.name << " = "
                  << DescribeValue(param, host.GetParameter(instance, assignment.index)) << "\n";
    }

    if (synthetic)
        picture = DancerFrame(size.width, size.height, 0.0);
    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    if (!input.Create(picture) || !target.Create(size.width, size.height))
        return Fail(kExitFailed, "cannot create the " + sizeText(size) + " textures");
    hostkit::Image last;
    for (int i = 0; i < request.frames; ++i) {
        const double t = i / request.fps;
        if (synthetic && i > 0)
            input.Upload(DancerFrame(size.width, size.height, t));
        const double bars = t * request.bpm / 240; // four beats a bar
        target.Clear(0, 0, 0, 0);
        if (!host.SetTime(instance, t) ||
            !host.SetBeatInfo(instance, static_cast<float>(request.bpm),
                              static_cast<float>(bars - std::floor(bars))) ||
            !host.Process(instance, &input, target))
            return Fail(kExitFailed, "the module failed frame " + std::to_string(i));
        std::string violations = session.ViolationReport();
        if (!violations.empty())
            return Fail(kExitFailed, violations);
        last = target.ReadImage();
        if (request.output.IsSequence() &&
            !WriteImageFile(last, request.output.PathFor(i), request.output.Format(), &error))
            return Fail(kExitFailed, error);
    }
    session.Close();
    std::string violations = session.ViolationReport();
    if (!violations.empty())
        return Fail(kExitFailed, violations);

    if (request.output.IsSequence()) {
        std::cout << "wrote " << request.frames << " frames " << sizeText(size) << ": "
                  << request.output.PathFor(0) << " .. "
                  << request.output.PathFor(request.frames - 1) << "\n";
        return kExitOk;
    }
    const std::string path = request.output.PathFor(0);
    if (!WriteImageFile(last, path, request.output.Format(), &error))
        return Fail(kExitFailed, error);
    std::cout << "wrote " << path << " (" << sizeText(size) << ", frame " << request.frames - 1
              << " at " << (request.frames - 1) / request.fps << " s)\n";
    return kExitOk;
}

} // namespace zyth_render
