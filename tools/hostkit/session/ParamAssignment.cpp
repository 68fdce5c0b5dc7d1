/*
 * Turns one NAME=VALUE text into a parameter index and a float. ResolveAssignment splits the text,
 * looks the name up with find, then hands the value to optionValue or rangeValue depending on the
 * type. The helper that fails writes *error itself, so an empty result means the message is
 * already there.
 */
#include "ParamAssignment.h"

#include "InfoTable.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace hostkit {

namespace {
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // tolower is undefined for negative values other than EOF, so characters of UTF-8 names must
    // go through unsigned char first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole text as a finite number, in the C locale's notation.
std::optional<double> number(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod accepts "nan" and "inf", so the finite test is what keeps them from reaching the
    // range checks. Trailing text such as "0.5x" leaves end short of the terminator.
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

using Compare = bool (*)(const std::string&, const std::string&);

// A named function, so that it and sameIgnoringCase share the type Compare and can be listed
// together in find.
bool same(const std::string& a, const std::string& b) {
    return a == b;
}

// An exact match wins over a case-insensitive one, so names differing only in case stay apart.
template <typename Candidate, typename Matches>
std::optional<size_t> find(const std::vector<Candidate>& candidates, const std::string& wanted,
                           Matches matches) {
    // The comparison is the outer loop: the whole list is tried exactly before case is ignored.
    // With "Glow" and "glow" listed in that order, "glow" finds the second entry.
    for (Compare compare : {same, sameIgnoringCase})
        for (size_t i = 0; i < candidates.size(); ++i)
            if (matches(candidates[i], wanted, compare))
                return i;
    return std::nullopt;
}

std::string validNames(const std::vector<ParamInfo>& params) {
    std::string names;
    for (const ParamInfo& p : params)
        names += (names.empty() ? "" : ", ") + p.name;
    return "valid names: " + names + " (or their display names)";
}

// Labels are tried before indices, so an option labelled "2" is chosen by "2" even if it is not at
// index 2. The result is the element's value, not its index.
std::optional<float> optionValue(const ParamInfo& param, const std::string& value,
                                 std::string* error) {
    std::optional<size_t> label = find(param.options, value,
                                       [](const std::string& option, const std::string& wanted,
                                          Compare compare) { return compare(option, wanted); });
    if (label)
        return param.elementValues[*label];
    std::optional<double> index = number(value);
    // The index must be whole and within the list: with three options 0, 1 and 2 pass, while 1.5,
    // -1 and 3 do not.
    if (index && *index >= 0 && *index < static_cast<double>(param.options.size()) &&
        *index == std::floor(*index))
        return param.elementValues[static_cast<size_t>(*index)];
    std::string labels;
    for (const std::string& option : param.options)
        labels += (labels.empty() ? "\"" : ", \"") + option + "\"";
    *error = "\"" + value + "\" is not an option of " + param.name + "; valid: " + labels +
             " or an index 0 .. " + std::to_string(param.options.size() - 1);
    return std::nullopt;
}

std::optional<float> rangeValue(const ParamInfo& param, const std::string& value,
                                std::string* error) {
    std::optional<double> parsed = number(value);
    if (parsed && *parsed >= param.min && *parsed <= param.max)
        return static_cast<float>(*parsed);
    *error = param.name + " takes a number in " + FormatNumber(param.min) + " .. " +
             FormatNumber(param.max) + ", not \"" + value + "\"";
    return std::nullopt;
}
} // namespace

std::optional<ParamAssignment> ResolveAssignment(const std::string& text,
                                                 const std::vector<ParamInfo>& params,
                                                 std::string* error) {
    // The split is at the first '=', so a later one belongs to the value. Without any, substr
    // takes the whole text as the name, and the npos test below rejects it.
    size_t equals = text.find('=');
    std::string name = trimmed(text.substr(0, equals));
    if (equals == std::string::npos || name.empty()) {
        *error = "bad --set \"" + text + "\": expected NAME=VALUE; " + validNames(params);
        return std::nullopt;
    }
    std::optional<size_t> found =
        find(params, name, [](const ParamInfo& param, const std::string& wanted, Compare compare) {
            // Both names are tested in the same pass, so an exact display name beats a name that
            // matches only when case is ignored.
            return compare(param.name, wanted) || compare(param.displayName, wanted);
        });
    if (!found) {
        *error = "unknown parameter \"" + name + "\"; " + validNames(params);
        return std::nullopt;
    }
    const ParamInfo& param = params[*found];
    std::string value = trimmed(text.substr(equals + 1));
    // Everything but an option, booleans included, is read as a number between min and max.
    std::optional<float> resolved = param.type == FF_TYPE_OPTION ? optionValue(param, value, error)
                                                                 : rangeValue(param, value, error);
    if (!resolved)
        return std::nullopt;
    // Returns the index the parameter reports, not its position in params.
    return ParamAssignment{param.index, *resolved};
}

} // namespace hostkit
