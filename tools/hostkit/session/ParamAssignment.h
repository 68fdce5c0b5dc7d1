#pragma once
// "--set NAME=VALUE" resolved against the parameters a module reports.
#include "Host.h"

#include <optional>
#include <string>
#include <vector>

namespace hostkit {

struct ParamAssignment {
    uint32_t index = 0;
    float value = 0.f;
};

// NAME is a parameter's name or display name, exact or else case-insensitive. VALUE is, for an
// option, a label (exact or else case-insensitive) or an index; otherwise a number within the
// parameter's range. On failure *error is one line naming what is valid.
std::optional<ParamAssignment> ResolveAssignment(const std::string& text,
                                                 const std::vector<ParamInfo>& params,
                                                 std::string* error);

} // namespace hostkit
