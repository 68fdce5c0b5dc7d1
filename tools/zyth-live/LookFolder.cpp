/*
 * Turns a look's name into a file path and a look's path into that of its MIDI mapping. LookPath
 * builds a path only after IsPlainLookName accepts the name; MidiMapPathFor checks nothing and
 * works on the text alone.
 */
#include "LookFolder.h"

#include <cctype>

namespace zyth_live {

namespace {
const size_t kMaxNameLength = 64;
} // namespace

bool IsPlainLookName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.')
        return false;
    // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '_' &&
            c != '.')
            return false;
    return name.find("..") == std::string::npos;
}

std::optional<std::string> LookPath(const std::string& folder, const std::string& name,
                                    std::string* error) {
    if (!IsPlainLookName(name)) {
        *error = "\"" + name +
                 "\" is not a plain look name (letters, digits, space, - _ . and no \"..\")";
        return std::nullopt;
    }
    return (folder.empty() ? std::string(".") : folder) + "/" + name + kLookExtension;
}

std::string MidiMapPathFor(const std::string& lookPath) {
    const size_t slash = lookPath.find_last_of('/');
    // A dot counts only after the last slash: "my.looks/intro" becomes "my.looks/intro.midi", and
    // "a/v1.2.look" becomes "a/v1.2.midi".
    const size_t dot = lookPath.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? lookPath.substr(0, dot) : lookPath) + ".midi";
}

} // namespace zyth_live
