#pragma once
// Calling habits of real FFGL hosts, each a named profile that the host session follows: when
// initialise comes and with what, which calls every frame brings, how many output windows
// (each its own GL context and thread) take turns.
#include <string>

namespace hostkit {

struct HostProfile {
    const char* name;
    const char* summary; // for --help: lines of at most 72 characters
    // Lists every parameter before anything is initialised; else initialises the library
    // (code 34, no instance) first and lists after instantiating.
    bool queriesBeforeInitialise;
    // Sends initialise on each new instance with its viewport, after instantiate and resize.
    bool initialisesEachInstance;
    // Sends a resize with the instance's own viewport right after instantiating.
    bool resizesAfterInstantiate;
    // Sends every parameter every frame; else only a value that changed.
    bool resendsEveryParameter;
    bool sendsTime;     // set time (20) every frame
    bool sendsBeatInfo; // beat info (38) every frame
    // Reads every parameter's display name (51) and group (50) each second of host time.
    bool readsNamesEverySecond;
    // Leaves GL_INVALID_ENUM pending before instantiating and before every frame, from enabling
    // GL_TEXTURE_2D on a core context, and expects to find it still pending after the call.
    bool leavesErrorPending;
    // Output windows, one instance each; the second and later draw on threads of their own,
    // strictly in turn: window 1's frame, then window 2's, then window 1's next.
    int windows;
};

// The profiles, "default" first: how zyth-render has always called.
const HostProfile* HostProfiles(int* count);
const HostProfile& DefaultHostProfile();
// The profile of this name, or null.
const HostProfile* FindHostProfile(const std::string& name);
// "default, per-instance-init, ...", for messages.
std::string HostProfileNames();

} // namespace hostkit
