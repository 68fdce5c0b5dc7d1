#pragma once
// What the render and the bench share: a module loaded on fresh GL contexts, driven as a
// host does under a host profile, and the user's parameter settings applied to its instances.
#include "Automation.h"
#include "Errors.h"
#include "FrameSize.h"
#include "Host.h"
#include "HostSession.h"

#include <memory>
#include <string>
#include <vector>

namespace zyth_render {

// The module loaded and, once instantiated, one instance of it per window of the profile. The
// first window's context is current on the caller's thread, and Host() and Instance() are that
// window's.
class ModuleSession {
public:
    explicit ModuleSession(const hostkit::HostProfile& profile = hostkit::DefaultHostProfile())
        : session(profile) {}
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    bool Open(const std::string& path, std::string* error);
    // Whether textures and viewports of `size` fit the open context; if not, *error names
    // `what` and the context's limit.
    bool Fits(FrameSize size, const std::string& what, std::string* error) const;
    // *error names the module, the size and the call that failed.
    bool Instantiate(FrameSize size, std::string* error);
    // Open, Fits and Instantiate, with one error naming the module or the size.
    bool Start(const std::string& path, FrameSize size, std::string* error);
    // Host time in seconds, and the tempo with the bar phase of that time, four beats a bar.
    bool SetClock(double seconds, double bpm);
    // Hands everything back to the module, as a host does before unloading it.
    void Close() { session.Close(); }
    // Every breach of the host's GL state contract so far, as one error; empty when none.
    std::string ViolationReport();

    hostkit::Host& Host() { return session.GetHost(); }
    void* Instance() const { return session.Instance(); }
    hostkit::HostSession& Windows() { return session; }

private:
    std::string path;
    hostkit::HostSession session;
};

// Resolves every NAME=VALUE first (kExitUsage on a bad one), then sets them in order
// (kExitFailed when the module refuses one). *shown gets one "name = value" line per setting,
// as the module reads the value back.
ExitStatus ApplyAssignments(ModuleSession& session, const std::vector<std::string>& texts,
                            std::vector<std::string>* shown, std::string* error);

// Moves keyed parameters as a host's automation does; the session sends what changed.
class KeyPlayer {
public:
    explicit KeyPlayer(std::vector<hostkit::KeyTrack> tracks) : tracks(std::move(tracks)) {}
    // Every track's value at `seconds`, as the host's values.
    void Apply(hostkit::HostSession& session, double seconds) const;

private:
    std::vector<hostkit::KeyTrack> tracks;
};

} // namespace zyth_render
