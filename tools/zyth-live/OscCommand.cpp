/*
 * Checks one unpacked OSC message and turns it into a LiveCommand, without carrying it out. After
 * the prefix, the names tap, bpm and look are tried first, and what remains is taken as a
 * parameter name. Parameter values are rewritten as "name=value" text and passed to
 * ResolveAssignment, so OSC and the command line share one set of rules. Each refusal sets *error,
 * starting from the address and type tags that describe puts together, and returns nothing.
 */
#include "OscCommand.h"

#include "LookFolder.h"
#include "ParamAssignment.h"

#include <cmath>
#include <cstdio>

namespace zyth_live {

namespace {
const std::string kPrefix = "/zyth/";

bool isNumber(const OscArgument& argument) {
    return argument.type == 'f' || argument.type == 'd' || argument.type == 'i' ||
           argument.type == 'h';
}

// Gives the address and its type tags, as in "/zyth/bpm sf", so an error line shows what types
// arrived.
std::string describe(const std::string& address, const std::vector<OscArgument>& arguments) {
    std::string tags;
    for (const OscArgument& argument : arguments)
        tags += argument.type;
    return address + (tags.empty() ? "" : " " + tags);
}

// Exactly one argument that is a number; floats from the wire are doubles here.
std::optional<double> oneNumber(const std::vector<OscArgument>& arguments) {
    if (arguments.size() != 1 || !isNumber(arguments[0]))
        return std::nullopt;
    return arguments[0].number;
}
} // namespace

std::optional<LiveCommand> ReadOscMessage(const std::string& address,
                                          const std::vector<OscArgument>& arguments,
                                          const std::vector<hostkit::ParamInfo>& params,
                                          std::string* error) {
    const std::string what = describe(address, arguments);
    // An address shorter than the prefix also compares unequal, so the substr below starts within
    // the string.
    if (address.compare(0, kPrefix.size(), kPrefix) != 0) {
        *error = "unknown OSC address " + what;
        return std::nullopt;
    }
    const std::string name = address.substr(kPrefix.size());
    LiveCommand command;
    // These three names are case-sensitive and win over a parameter of the same name.
    if (name == "tap") {
        if (!arguments.empty()) {
            *error = what + ": /zyth/tap takes no arguments";
            return std::nullopt;
        }
        command.kind = LiveCommand::Kind::Tap;
        return command;
    }
    if (name == "bpm") {
        std::optional<double> bpm = oneNumber(arguments);
        // Written as a negated "inside the range" so that NaN, which fails both comparisons, is
        // refused too.
        if (!bpm || !(*bpm >= kMinBpm && *bpm <= kMaxBpm)) {
            *error = what + ": /zyth/bpm takes one number in 20 .. 300";
            return std::nullopt;
        }
        command.kind = LiveCommand::Kind::Bpm;
        command.value = static_cast<float>(*bpm);
        return command;
    }
    if (name == "look") {
        if (arguments.size() != 1 || arguments[0].type != 's') {
            *error = what + ": /zyth/look takes one string, a look's name";
            return std::nullopt;
        }
        // Checked here already, so a command of kind Look carries only a name that LookPath will
        // accept.
        if (!IsPlainLookName(arguments[0].text)) {
            *error = what + ": \"" + arguments[0].text + "\" is not a plain look name";
            return std::nullopt;
        }
        command.kind = LiveCommand::Kind::Look;
        command.look = arguments[0].text;
        return command;
    }
    // A parameter, through the same resolution as --set: names case-insensitive, ranges
    // checked, options by label or whole index. A range takes only numbers, so a stray string
    // is refused rather than parsed.
    std::string value;
    if (arguments.size() == 1 && isNumber(arguments[0])) {
        // Must come before the formatting, which would turn these values into words such as "inf"
        // or "nan".
        if (!std::isfinite(arguments[0].number)) {
            *error = what + ": not a finite number";
            return std::nullopt;
        }
        // Every digit of the double, so the range is checked on the value as sent.
        char text[32];
        // 17 significant digits bring back the same double: a float 0.1 from the wire becomes
        // 0.10000000149011612. The longest result has 24 characters, so 32 bytes are enough.
        std::snprintf(text, sizeof text, "%.17g", arguments[0].number);
        value = text;
    } else if (arguments.size() == 1 && arguments[0].type == 's') {
        value = arguments[0].text;
    } else {
        *error = what + ": a parameter takes one number, or one string for an option's label";
        return std::nullopt;
    }
    std::string why;
    std::optional<hostkit::ParamAssignment> assignment =
        hostkit::ResolveAssignment(name + "=" + value, params, &why);
    if (!assignment) {
        *error = what + ": " + why;
        return std::nullopt;
    }
    // Needs the resolved index to know the type, so it comes last: the string "0.5" may resolve
    // for a range but is still refused. arguments[0] exists, because both branches above require
    // exactly one argument.
    if (params[assignment->index].type != FF_TYPE_OPTION && arguments[0].type == 's') {
        *error = what + ": " + params[assignment->index].name + " takes a number, not a string";
        return std::nullopt;
    }
    command.kind = LiveCommand::Kind::SetValue;
    command.index = assignment->index;
    command.value = assignment->value;
    return command;
}

} // namespace zyth_live
