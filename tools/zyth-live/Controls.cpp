/*
 * Holds one value per parameter, in the same order as the parameter list, so one index serves
 * both. Changes go through Set, which tells the recorder the old and new value before storing the
 * new one, and ignores a value equal to the current one.
 */
#include "Controls.h"

#include "ParamAssignment.h"

namespace zyth_live {

Controls::Controls(std::vector<hostkit::ParamInfo> list) : params(std::move(list)) {
    for (const hostkit::ParamInfo& param : params)
        values.push_back(param.defaultValue);
}

bool Controls::Set(uint32_t index, float value, double now) {
    if (index >= values.size())
        return false;
    if (values[index] != value) {
        recorder.Change(now, params[index], values[index], value);
        values[index] = value;
    }
    return true;
}

bool Controls::Apply(const std::vector<std::string>& lines, double now, std::string* error) {
    // Lines are resolved in full first, because Set stores and records at once and nothing here
    // could take that back.
    std::vector<hostkit::ParamAssignment> resolved;
    for (const std::string& line : lines) {
        std::optional<hostkit::ParamAssignment> assignment =
            hostkit::ResolveAssignment(line, params, error);
        if (!assignment)
            return false;
        resolved.push_back(*assignment);
    }
    for (const hostkit::ParamAssignment& assignment : resolved)
        Set(assignment.index, assignment.value, now);
    return true;
}

} // namespace zyth_live
