#include "RenderJob.h"

#include "ImageIO.h"
#include "InfoTable.h"
#include "ModuleSession.h"
#include "SyntheticDancer.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace zyth_render {

namespace {
const FrameSize kDancerSize{640, 360};
const FrameSize kInfoSize{64, 36};

// A record's fixed-size text field, NUL-padded only when shorter than the field.
template <size_t N> std::string fixedText(const char (&field)[N]) {
    return std::string(field, std::find(field, field + N, '\0'));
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

ExitStatus ReadInput(const std::string& input, hostkit::Image* picture, std::string* error) {
    if (input == kSyntheticDancer)
        return kExitOk;
    if (input.rfind("synthetic:", 0) == 0) {
        *error =
            "unknown source \"" + input + "\"; valid: " + kSyntheticDancer + " or an image file";
        return kExitUsage;
    }
    std::optional<hostkit::Image> read = ReadImageFile(input, error);
    if (!read)
        return kExitUsage;
    if (read->width > kMaxSide || read->height > kMaxSide) {
        *error = "input \"" + input + "\" is " + FormatFrameSize({read->width, read->height}) +
                 "; sides above " + std::to_string(kMaxSide) + " are not supported";
        return kExitUsage;
    }
    *picture = std::move(*read);
    return kExitOk;
}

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
    if (ExitStatus status = ReadInput(request.input, &picture, &error))
        return Fail(status, error);
    const FrameSize size = request.size ? *request.size
                           : synthetic  ? kDancerSize
                                        : FrameSize{picture.width, picture.height};
    std::string folder = missingFolder(request);
    if (!folder.empty())
        return Fail(kExitUsage, "output folder \"" + folder + "\" does not exist");

    UseHostDrivenClock();
    ModuleSession session;
    if (!session.Start(request.modulePath, size, &error))
        return Fail(kExitFailed, error);
    std::vector<std::string> shown;
    ExitStatus applied = ApplyAssignments(session, request.assignments, &shown, &error);
    for (const std::string& line : shown)
        std::cout << line << "\n";
    if (applied)
        return Fail(applied, error);
    hostkit::Host& host = session.Host();
    void* instance = session.Instance();

    if (synthetic)
        picture = DancerFrame(size.width, size.height, 0.0);
    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    if (!input.Create(picture) || !target.Create(size.width, size.height))
        return Fail(kExitFailed, "cannot create the " + FormatFrameSize(size) + " textures");
    hostkit::Image last;
    for (int i = 0; i < request.frames; ++i) {
        const double t = i / request.fps;
        if (synthetic && i > 0)
            input.Upload(DancerFrame(size.width, size.height, t));
        target.Clear(0, 0, 0, 0);
        if (!session.SetClock(t, request.bpm) || !host.Process(instance, &input, target))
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
        std::cout << "wrote " << request.frames << " frames " << FormatFrameSize(size) << ": "
                  << request.output.PathFor(0) << " .. "
                  << request.output.PathFor(request.frames - 1) << "\n";
        return kExitOk;
    }
    const std::string path = request.output.PathFor(0);
    if (!WriteImageFile(last, path, request.output.Format(), &error))
        return Fail(kExitFailed, error);
    std::cout << "wrote " << path << " (" << FormatFrameSize(size) << ", frame "
              << request.frames - 1 << " at " << (request.frames - 1) / request.fps << " s)\n";
    return kExitOk;
}

} // namespace zyth_render
