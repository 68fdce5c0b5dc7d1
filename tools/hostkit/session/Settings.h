#pragma once
// The user's parameter settings sent to a session's instances: NAME=VALUE once before the
// first frame, keyed tracks as a host's automation moves them.
#include "Automation.h"
#include "HostSession.h"

#include <string>
#include <vector>

namespace hostkit {

enum class Applied {
    All,
    Invalid, // a text names no parameter or no valid value; nothing was sent
    Refused, // the module refused a value
};

// Resolves every NAME=VALUE first, then sends them in order. *shown gets one "name = value"
// line per setting, as the module reads the value back; *error one line when not All.
Applied ApplyAssignments(HostSession& session, const std::vector<std::string>& texts,
                         std::vector<std::string>* shown, std::string* error);

// Moves keyed parameters as a host's automation does; the session sends what changed.
class KeyPlayer {
public:
    explicit KeyPlayer(std::vector<KeyTrack> tracks) : tracks(std::move(tracks)) {}
    // Every track's value at `seconds`, as the host's values.
    void Apply(HostSession& session, double seconds) const;

private:
    std::vector<KeyTrack> tracks;
};

} // namespace hostkit
