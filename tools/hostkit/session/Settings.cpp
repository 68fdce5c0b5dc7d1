/*
 * Sends user settings to the session's module, either once from NAME=VALUE texts or repeatedly
 * from keyed tracks. ApplyAssignments resolves all texts against the module's parameters before it
 * sends the first.
 */
#include "Settings.h"

#include "InfoTable.h"
#include "ParamAssignment.h"

namespace hostkit {

Applied ApplyAssignments(HostSession& session, const std::vector<std::string>& texts,
                         std::vector<std::string>* shown, std::string* error) {
    Host& host = session.GetHost();
    void* instance = session.Instance();
    std::vector<ParamInfo> params = host.Parameters(instance);
    std::vector<ParamAssignment> assignments;
    for (const std::string& text : texts) {
        std::optional<ParamAssignment> assignment = ResolveAssignment(text, params, error);
        if (!assignment)
            return Applied::Invalid;
        assignments.push_back(*assignment);
    }
    for (const ParamAssignment& assignment : assignments) {
        // Needs each parameter's index to equal its position in params.
        const ParamInfo& param = params[assignment.index];
        if (!session.SendValue(assignment.index, assignment.value)) {
            *error =
                "the module refused " + param.name + " = " + DescribeValue(param, assignment.value);
            // Settings sent before the refused one stay in effect and keep their lines in *shown.
            return Applied::Refused;
        }
        // Read back, so the line shows what the module holds.
        shown->push_back(param.name + " = " +
                         DescribeValue(param, host.GetParameter(instance, assignment.index)));
    }
    return Applied::All;
}

// Keeps no position between calls: values depend on the tracks and seconds alone.
void KeyPlayer::Apply(HostSession& session, double seconds) const {
    for (const KeyTrack& track : tracks)
        session.SetValue(track.index, ValueAt(track, seconds));
}

} // namespace hostkit
