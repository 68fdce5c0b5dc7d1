#include "ModuleSession.h"

#include "InfoTable.h"
#include "ParamAssignment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zyth_render {

namespace {
const size_t kViolationsShown = 10;
} // namespace

bool ModuleSession::Open(const std::string& path, std::string* error) {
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

bool ModuleSession::Fits(FrameSize size, const std::string& what, std::string* error) const {
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const int maxWidth = std::min({texture, renderbuffer, viewport[0]});
    const int maxHeight = std::min({texture, renderbuffer, viewport[1]});
    if (size.width <= maxWidth && size.height <= maxHeight)
        return true;
    *error = what + " " + FormatFrameSize(size) + " is larger than this GL context allows (" +
             FormatFrameSize({maxWidth, maxHeight}) + ")";
    return false;
}

bool ModuleSession::Instantiate(FrameSize size) {
    instance = host->Instantiate(size.width, size.height);
    return instance != nullptr;
}

bool ModuleSession::Start(const std::string& path, FrameSize size, std::string* error) {
    if (!Open(path, error) || !Fits(size, "size", error))
        return false;
    if (Instantiate(size))
        return true;
    *error = path + " failed to instantiate at " + FormatFrameSize(size);
    return false;
}

bool ModuleSession::SetClock(double seconds, double bpm) {
    const double bars = seconds * bpm / 240;
    return host->SetTime(instance, seconds) &&
           host->SetBeatInfo(instance, static_cast<float>(bpm),
                             static_cast<float>(bars - std::floor(bars)));
}

void ModuleSession::Close() {
    if (!host || closed)
        return;
    if (instance)
        host->Deinstantiate(instance);
    instance = nullptr;
    host->Deinitialise();
    closed = true;
}

std::string ModuleSession::ViolationReport() const {
    const std::vector<std::string>& violations = host->Violations();
    if (violations.empty())
        return "";
    std::string report = "the module broke the host's GL state contract (" +
                         std::to_string(violations.size()) + " problems):";
    for (size_t i = 0; i < violations.size() && i < kViolationsShown; ++i)
        report += "\n  " + violations[i];
    return report;
}

void UseHostDrivenClock() {
#if defined(_WIN32)
    _putenv_s("FX_DEMO_CLOCK", "1");
#else
    setenv("FX_DEMO_CLOCK", "1", 0);
#endif
}

ExitStatus ApplyAssignments(ModuleSession& session, const std::vector<std::string>& texts,
                            std::vector<std::string>* shown, std::string* error) {
    hostkit::Host& host = session.Host();
    void* instance = session.Instance();
    std::vector<hostkit::ParamInfo> params = host.Parameters(instance);
    std::vector<ParamAssignment> assignments;
    for (const std::string& text : texts) {
        std::optional<ParamAssignment> assignment = ResolveAssignment(text, params, error);
        if (!assignment)
            return kExitUsage;
        assignments.push_back(*assignment);
    }
    for (const ParamAssignment& assignment : assignments) {
        const hostkit::ParamInfo& param = params[assignment.index];
        if (!host.SetParameter(instance, assignment.index, assignment.value)) {
            *error =
                "the module refused " + param.name + " = " + DescribeValue(param, assignment.value);
            return kExitFailed;
        }
        // Read back, so the line shows what the module holds.
        shown->push_back(param.name + " = " +
                         DescribeValue(param, host.GetParameter(instance, assignment.index)));
    }
    return kExitOk;
}

KeyPlayer::KeyPlayer(std::vector<KeyTrack> keyTracks)
    : tracks(std::move(keyTracks)), sent(tracks.size(), NAN) {}

bool KeyPlayer::Apply(hostkit::Host& host, void* instance, double seconds, std::string* error) {
    for (size_t k = 0; k < tracks.size(); ++k) {
        const float value = ValueAt(tracks[k], seconds);
        if (value == sent[k])
            continue;
        if (!host.SetParameter(instance, tracks[k].index, value)) {
            *error = "the module refused " + tracks[k].name + " = " + FormatNumber(value) + " at " +
                     FormatNumber(static_cast<float>(seconds)) + " s";
            return false;
        }
        sent[k] = value;
    }
    return true;
}

} // namespace zyth_render
