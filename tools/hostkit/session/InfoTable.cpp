/*
 * Turns a module's identity, parameters and times into text for people to read. FormatInfo builds
 * the whole report: it collects one row of strings per parameter, measures the columns, then pads
 * and joins them. DescribeValue and FormatNumber supply the cells, so a default and a range limit
 * are printed by the same rules.
 */
#include "InfoTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hostkit {

namespace {
std::string typeName(uint32_t type) {
    switch (type) {
    case FF_TYPE_STANDARD:
        return "range";
    case FF_TYPE_OPTION:
        return "option";
    case FF_TYPE_BOOLEAN:
        return "boolean";
    case FF_TYPE_TEXT:
        return "text";
    default:
        return "type " + std::to_string(type);
    }
}

// Expects elementValues to run parallel to options: entry e holds the value that label e stands
// for. Types other than FF_TYPE_OPTION get their limits instead, such as "0 .. 1".
std::string choices(const ParamInfo& param) {
    if (param.type != FF_TYPE_OPTION)
        return FormatNumber(param.min) + " .. " + FormatNumber(param.max);
    std::string text;
    for (size_t e = 0; e < param.options.size(); ++e) {
        const bool isDefault = param.elementValues[e] == param.defaultValue;
        text += (e ? " | " : "") + (isDefault ? "[" + param.options[e] + "]" : param.options[e]);
    }
    return text;
}

std::string padded(const std::string& text, size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}
} // namespace

// Tries one significant digit, then two, until the text parses back to the same float. For 0.92f,
// "0.9" fails and "0.92" ends the loop. Nine digits are enough to tell any two floats apart, so
// the loop needs no fallback; NaN never compares equal and leaves with the ninth attempt.
std::string FormatNumber(float value) {
    char text[32];
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

std::string FormatSeconds(double seconds) {
    char text[48];
    // The small lift keeps 0.3, which is 0.29999... in binary, from showing as 0.299.
    std::snprintf(text, sizeof text, "%.3f", std::floor(seconds * 1000 + 1e-6) / 1000);
    std::string shown = text;
    // The text has three decimals at this point, so the strip stops at the point at the latest and
    // whole-number zeros survive: "10.000" becomes "10." and then "10".
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.')
        shown.pop_back();
    return shown;
}

// The comparison is exact, so a value slightly off an element's value is shown as a number. When
// two elements share a value, the first label wins.
std::string DescribeValue(const ParamInfo& param, float value) {
    for (size_t e = 0; e < param.options.size(); ++e)
        if (param.elementValues[e] == value)
            return param.options[e];
    return FormatNumber(value);
}

std::string FormatInfo(const ModuleIdentity& identity, const std::vector<ParamInfo>& params) {
    std::string text = identity.name + "\n";
    text += "  ID              " + identity.id + "\n";
    text += "  FFGL API        " + std::to_string(identity.apiMajor) + "." +
            std::to_string(identity.apiMinor) + "\n";
    text += "  Plugin version  " + std::to_string(identity.versionMajor) + "." +
            std::to_string(identity.versionMinor) + "\n";
    text += "  Module          " + identity.path + "\n";
    text += "  GL renderer     " + identity.renderer + "\n\n";
    text += "Parameters: " + std::to_string(params.size()) +
            ". [Brackets] mark an option's default; set values with --set NAME=VALUE.\n";

    // The headings are row 0, so they count towards the column widths like the data.
    std::vector<std::vector<std::string>> rows = {
        {"#", "Display name", "Name", "Type", "Default", "Range or options"}};
    for (const ParamInfo& p : params)
        rows.push_back({std::to_string(p.index), p.displayName, p.name, typeName(p.type),
                        DescribeValue(p, p.defaultValue), choices(p)});
    std::vector<size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const auto& row : rows) {
        // Numbers are right-aligned behind a two-space indent: with a widest index of two
        // characters, "7" gets three spaces before it. The other columns are left-aligned, and the
        // last is left unpadded so that lines carry no trailing spaces.
        std::string line = std::string(widths[0] - row[0].size() + 2, ' ') + row[0];
        for (size_t c = 1; c < row.size(); ++c)
            line += "  " + (c + 1 < row.size() ? padded(row[c], widths[c]) : row[c]);
        text += line + "\n";
    }
    return text;
}

} // namespace hostkit
