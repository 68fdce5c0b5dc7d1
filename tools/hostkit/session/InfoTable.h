#pragma once
// The module's identity and parameter table, as a host shows them.
#include "Host.h"

#include <string>
#include <vector>

namespace hostkit {

struct ModuleIdentity {
    std::string path;
    std::string name;
    std::string id;
    uint32_t apiMajor = 0, apiMinor = 0;
    uint32_t versionMajor = 0, versionMinor = 0;
    std::string renderer; // GL_RENDERER of the context the module runs on
};

// Shortest form that reads back as the same float: 0.92, not 0.920000017.
std::string FormatNumber(float value);

// Seconds to the millisecond, rounded down so that a time shown as inside a span is: 0.016
// for 1/60, 0.3 for 0.3, 2 for 2.
std::string FormatSeconds(double seconds);

// An option's label (its index when none matches), else the number.
std::string DescribeValue(const ParamInfo& param, float value);

std::string FormatInfo(const ModuleIdentity& identity, const std::vector<ParamInfo>& params);

} // namespace hostkit
