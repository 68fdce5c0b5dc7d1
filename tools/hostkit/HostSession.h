#pragma once
// A host's whole session with one module under one calling profile: the GL context of each
// output window (the first current on the caller's thread, every further one on a thread of
// its own), one instance per window, the host's value of every parameter, and each frame's
// calls made the way the profile makes them.
#include "GLContext.h"
#include "Host.h"
#include "HostProfile.h"
#include "HostTextures.h"
#include "Module.h"
#include "WindowThread.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hostkit {

// The bar phase (0 .. 1) at host time `seconds` and tempo `bpm`, four beats a bar.
float BarPhase(double seconds, double bpm);

// Frames render faster or slower than real time, and windows one after the other, so the
// module's clock must follow the host's time rather than the wall clock; the module reads
// this once, at its first frame.
void UseHostDrivenClock();

class HostSession {
public:
    explicit HostSession(const HostProfile& profile) : profile(profile) {}
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Makes the windows' contexts, loads the module and makes the profile's calls before any
    // instance: the library's initialise, or the parameter listing.
    bool Open(const std::string& modulePath, std::string* error);
    // One instance per window at this size, each followed by the profile's calls; then the
    // parameter listing, when the profile has not listed them yet.
    bool Instantiate(int width, int height, std::string* error);

    // The host's value of a parameter, sent as the profile sends values, from the next frame.
    void SetValue(uint32_t index, float value);
    // Sends a value to every instance now; false when one refuses it.
    bool SendValue(uint32_t index, float value);
    // One frame in each window in turn: the picture into the window's input texture (at least
    // the output's size), its output cleared, the profile's calls for the frame, then process.
    bool Frame(const Image& picture, double seconds, double bpm, std::string* error);
    // What a window shows after the last frame.
    Image Output(int window);
    // Runs `task` on the window's thread, where the window's context is current.
    void OnWindow(int window, const std::function<void()>& task);
    // Deinstantiates every instance, frees the host's textures and deinitialises the module.
    // The contexts stay until the session ends.
    void Close();

    const HostProfile& Profile() const { return profile; }
    int Windows() const { return static_cast<int>(windows.size()); }
    Host& GetHost() { return *host; }
    void* Instance(int window = 0) const { return windows[static_cast<size_t>(window)]->instance; }
    // The parameters as the host listed them, defaults included.
    const std::vector<ParamInfo>& Parameters() const { return params; }
    // What the last reading of display names and groups found in a window; empty before one.
    const std::vector<std::string>& DisplayNames(int window) const {
        return windows[static_cast<size_t>(window)]->displayNames;
    }
    const std::vector<std::string>& Groups(int window) const {
        return windows[static_cast<size_t>(window)]->groups;
    }

private:
    struct Window {
        std::unique_ptr<WindowThread> thread; // none for the first window: the caller's thread
        std::unique_ptr<GLContext> context;
        void* instance = nullptr;
        HostTexture input;
        HostFramebuffer target;
        std::vector<float> sent;           // what this instance was last sent, or holds by default
        double namesSecond = std::nan(""); // the second of host time of the last reading
        std::vector<std::string> displayNames, groups;
    };

    bool InstantiateIn(Window& window, std::string* error);
    bool FrameIn(Window& window, const Image& picture, double seconds, double bpm,
                 std::string* error);
    // A GL_INVALID_ENUM of the host's own, which the next call must leave pending.
    void LeaveErrorPending();
    void ReadNames(Window& window, double seconds);
    bool SendValues(Window& window, std::string* error);
    std::string WindowName(const Window& window) const;

    const HostProfile& profile;
    std::unique_ptr<Module> module;
    std::unique_ptr<Host> host;
    std::vector<std::unique_ptr<Window>> windows;
    std::vector<ParamInfo> params;
    std::vector<float> values;
    int width = 0, height = 0;
    bool closed = false;
};

} // namespace hostkit
