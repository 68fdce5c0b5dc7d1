/*
 * Opens a module, checks a frame size against the GL context, creates the instances and applies
 * parameter settings and keyed values to them, all through one host session. Start runs the steps
 * in the order they need: Fits asks the context that Open leaves current, and settings need the
 * instance that Instantiate makes. Failures come back as a false result or an exit status, with
 * the text in *error.
 */
#include "ModuleSession.h"

#include "InfoTable.h"
#include "ParamAssignment.h"

#include <algorithm>
#include <cmath>

namespace zyth_render {

namespace {
// Caps the list only; the heading of the report still gives the full count.
const size_t kViolationsShown = 10;
} // namespace

bool ModuleSession::Open(const std::string& modulePath, std::string* error) {
    path = modulePath;
    return session.Open(modulePath, error);
}

bool ModuleSession::Fits(FrameSize size, const std::string& what, std::string* error) const {
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // A side must satisfy the texture, renderbuffer and viewport limits together, so the smallest
    // counts: 16384, 8192 and 16384 allow 8192.
    const int maxWidth = std::min({texture, renderbuffer, viewport[0]});
    const int maxHeight = std::min({texture, renderbuffer, viewport[1]});
    if (size.width <= maxWidth && size.height <= maxHeight)
        return true;
    *error = what + " " + FormatFrameSize(size) + " is larger than this GL context allows (" +
             FormatFrameSize({maxWidth, maxHeight}) + ")";
    return false;
}

bool ModuleSession::Instantiate(FrameSize size, std::string* error) {
    std::string why;
    if (session.Instantiate(size.width, size.height, &why))
        return true;
    *error = path + " failed to instantiate at " + FormatFrameSize(size) + ": " + why;
    return false;
}

bool ModuleSession::Start(const std::string& modulePath, FrameSize size, std::string* error) {
    // Stops at the first step that fails, so *error is that step's message and no instance is
    // created for a size that does not fit.
    return Open(modulePath, error) && Fits(size, "size", error) && Instantiate(size, error);
}

bool ModuleSession::SetClock(double seconds, double bpm) {
    // The beat is sent only once the time has been accepted. At 120 beats a minute a bar lasts 2
    // s, so 3 s lies halfway through the second bar.
    return Host().SetTime(Instance(), seconds) &&
           Host().SetBeatInfo(Instance(), static_cast<float>(bpm), hostkit::BarPhase(seconds, bpm));
}

std::string ModuleSession::ViolationReport() {
    const std::vector<std::string>& violations = Host().Violations();
    if (violations.empty())
        return "";
    std::string report = "the module broke the host's GL state contract (" +
                         std::to_string(violations.size()) + " problems):";
    for (size_t i = 0; i < violations.size() && i < kViolationsShown; ++i)
        report += "\n  " + violations[i];
    return report;
}

ExitStatus ApplyAssignments(ModuleSession& session, const std::vector<std::string>& texts,
                            std::vector<std::string>* shown, std::string* error) {
    hostkit::Host& host = session.Host();
    void* instance = session.Instance();
    std::vector<hostkit::ParamInfo> params = host.Parameters(instance);
    std::vector<hostkit::ParamAssignment> assignments;
    for (const std::string& text : texts) {
        std::optional<hostkit::ParamAssignment> assignment =
            hostkit::ResolveAssignment(text, params, error);
        if (!assignment)
            return kExitUsage;
        assignments.push_back(*assignment);
    }
    for (const hostkit::ParamAssignment& assignment : assignments) {
        const hostkit::ParamInfo& param = params[assignment.index];
        // After a refusal the settings before this one stay in force and stay listed in *shown.
        if (!session.Windows().SendValue(assignment.index, assignment.value)) {
            *error = "the module refused " + param.name + " = " +
                     hostkit::DescribeValue(param, assignment.value);
            return kExitFailed;
        }
        // Read back, so the line shows what the module holds.
        shown->push_back(
            param.name + " = " +
            hostkit::DescribeValue(param, host.GetParameter(instance, assignment.index)));
    }
    return kExitOk;
}

// The values depend on the time alone and no position is kept, so times may be asked for in any
// order.
void KeyPlayer::Apply(hostkit::HostSession& session, double seconds) const {
    for (const hostkit::KeyTrack& track : tracks)
        session.SetValue(track.index, hostkit::ValueAt(track, seconds));
}

} // namespace zyth_render
