/*
 * Holds the table of host profiles and the lookups over it. The table is constant and lives as
 * long as the program, so the pointers and references handed out stay valid and need no freeing.
 * Rows are filled by position: a field added or moved in HostProfile has to be added or moved in
 * each row too.
 */
#include "HostProfile.h"

namespace hostkit {

namespace {
// clang-format off
const HostProfile kProfiles[] = {
    // name, summary (lines of at most 72 characters),
    //   queriesBeforeInitialise, initialisesEachInstance, resizesAfterInstantiate,
    //   resendsEveryParameter, sendsTime, sendsBeatInfo, readsNamesEverySecond,
    //   leavesErrorPending, windows
    {"default",
        "initialise once; time and beat every frame; parameters sent on change",
        false, false, false, false, true, true, false, false, 1},
    {"per-instance-init",
        "parameters listed before any initialise; initialise (with the viewport)\n"
        "and resize on each new instance; every parameter sent every frame; no\n"
        "time or beat; a GL_INVALID_ENUM of its own left pending at instantiate\n"
        "and at every frame",
        true, true, true, true, false, false, false, true, 1},
    {"timed-library",
        "initialise once; time and beat every frame; every parameter's display\n"
        "name and group read each second of host time; parameters sent on change",
        false, false, false, false, true, true, true, false, 1},
    {"two-windows",
        "as default, in two windows: two GL contexts on two threads, one\n"
        "instance each, drawing in strict turns",
        false, false, false, false, true, true, false, false, 2},
};
// clang-format on
} // namespace

const HostProfile* HostProfiles(int* count) {
    *count = static_cast<int>(sizeof kProfiles / sizeof kProfiles[0]);
    return kProfiles;
}

const HostProfile& DefaultHostProfile() {
    // Relies on "default" staying the first row of the table.
    return kProfiles[0];
}

// The match is exact and case-sensitive, so "Default" finds nothing and gives null.
const HostProfile* FindHostProfile(const std::string& name) {
    for (const HostProfile& profile : kProfiles)
        if (name == profile.name)
            return &profile;
    return nullptr;
}

std::string HostProfileNames() {
    std::string names;
    // The separator goes in front of each name but the first, which leaves none at the end.
    for (const HostProfile& profile : kProfiles)
        names += (names.empty() ? "" : ", ") + std::string(profile.name);
    return names;
}

} // namespace hostkit
