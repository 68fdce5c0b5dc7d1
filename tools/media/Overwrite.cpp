/*
 * Settles a whole list of output paths with one decision. MayWrite gathers the paths that exist
 * into one description, then lets the policy, or a question on the terminal, decide for all of
 * them together.
 */
#include "Overwrite.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace zyth_media {

namespace {
bool askToReplace(const std::string& path) {
    std::cerr << "File '" << path << "' already exists. Overwrite? [y/N] " << std::flush;
    std::string answer;
    // At the end of input no Enter was echoed, so the line is finished here; the empty answer then
    // counts as no.
    if (!std::getline(std::cin, answer))
        std::cerr << "\n";
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}
} // namespace

bool MayWrite(const std::vector<std::string>& paths, Overwrite policy, std::string* error) {
    if (policy == Overwrite::Always)
        return true;
    std::string existing;
    // Counts the existing files after the first: with three of them the message names one and adds
    // "(and 2 more of this output)".
    int others = 0;
    for (const std::string& path : paths) {
        std::error_code ignored;
        if (path == "-" || !std::filesystem::exists(path, ignored))
            continue;
        if (existing.empty())
            existing = path;
        else
            ++others;
    }
    if (existing.empty())
        return true;
    const std::string what =
        "file '" + existing + "'" +
        (others ? " (and " + std::to_string(others) + " more of this output)" : "");
    if (policy == Overwrite::Never) {
        *error = what + " already exists; not overwritten (-n)";
        return false;
    }
    // One question covers every file of the output, as a sequence is one output.
    if (isatty(0) == 0) {
        *error = what + " already exists; give -y to overwrite it (or -n never to)";
        return false;
    }
    if (!askToReplace(existing)) {
        *error = what + " already exists; not overwritten";
        return false;
    }
    return true;
}

} // namespace zyth_media
