#pragma once
// A host's whole session with one module under one calling profile: the GL context of each
// output window (the first current on the caller's thread, every further one on a thread of
// its own; or the caller's own window context), one instance per window, the host's value of
// every parameter, and each frame's calls made the way the profile makes them.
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
    explicit HostSession(const HostProfile& profile = DefaultHostProfile()) : profile(profile) {}
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Makes the windows' headless contexts, loads the module and makes the profile's calls
    // before any instance: the library's initialise, or the parameter listing. Every call is
    // checked against the host's whole GL state.
    bool Open(const std::string& modulePath, std::string* error);
    // The same in one window on the context current on the caller's thread, which the caller
    // owns and keeps state of its own in: calls are checked only for the GL errors they raise,
    // unless the caller keeps the host's whole state as the contract wants it.
    bool OpenOnCurrentContext(const std::string& modulePath, std::string* error,
                              Host::Check check = Host::Check::ErrorsOnly);
    // Whether textures and viewports of this size fit the first window's context; if not,
    // *error names `what` and the context's limit.
    bool Fits(int width, int height, const std::string& what, std::string* error) const;
    // One instance per window at this size, each followed by the profile's calls; then the
    // parameter listing, when the profile has not listed them yet. *error names the module,
    // the size and the call that failed.
    bool Instantiate(int width, int height, std::string* error);
    // Open, Fits and Instantiate, with one error naming the module or the size.
    bool Start(const std::string& modulePath, int width, int height, std::string* error);

    // The host's value of a parameter, sent as the profile sends values, from the next frame.
    void SetValue(uint32_t index, float value);
    // Sends a value to every instance now; false when one refuses it.
    bool SendValue(uint32_t index, float value);
    // A new picture into every window's input texture (at least the output's size).
    bool SetPicture(const Image& picture, std::string* error);
    bool HasPicture() const { return windows[0]->input.handle != 0; }
    // One frame in each window in turn on its last picture: its output cleared, the profile's
    // calls for the frame with this clock and beat, then process.
    bool Process(double seconds, double bpm, float barPhase, std::string* error);
    // SetPicture, then Process at the bar phase of `seconds` at `bpm`.
    bool Frame(const Image& picture, double seconds, double bpm, std::string* error);
    // Host time in seconds, and the tempo with the bar phase of that time, sent to the first
    // window's instance now.
    bool SetClock(double seconds, double bpm);
    // What a window shows after the last frame.
    Image Output(int window);
    // A window's input texture and output framebuffer, for the host's own drawing.
    const HostTexture& Input(int window) const {
        return windows[static_cast<size_t>(window)]->input;
    }
    const HostFramebuffer& Target(int window) const {
        return windows[static_cast<size_t>(window)]->target;
    }
    // Runs `task` on the window's thread, where the window's context is current.
    void OnWindow(int window, const std::function<void()>& task);
    // Makes the first window's context current again on the caller's thread, after the caller
    // made one of its own current there; false on a context the caller owns.
    bool MakeCurrent();
    // Deinstantiates every instance, frees the host's textures and deinitialises the module;
    // false when deinitialise failed. The contexts stay until the session ends.
    bool Close();

    int Windows() const { return static_cast<int>(windows.size()); }
    Host& GetHost() { return *host; }
    const Module& GetModule() const { return *module; }
    void* Instance(int window = 0) const { return windows[static_cast<size_t>(window)]->instance; }
    // Every breach of the host's GL contract so far, as one error; empty when none.
    std::string ViolationReport() const;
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
        std::unique_ptr<GLContext> context;   // none on a context the caller owns
        void* instance = nullptr;
        HostTexture input;
        HostFramebuffer target;
        std::vector<float> sent;           // what this instance was last sent, or holds by default
        double namesSecond = std::nan(""); // the second of host time of the last reading
        std::vector<std::string> displayNames, groups;
    };

    bool Load(const std::string& modulePath, Host::Check check, std::string* error);
    bool InstantiateIn(Window& window, std::string* error);
    bool PictureIn(Window& window, const Image& picture, std::string* error);
    bool ProcessIn(Window& window, double seconds, double bpm, float barPhase, std::string* error);
    // A GL_INVALID_ENUM of the host's own, which the next call must leave pending.
    void LeaveErrorPending();
    void ReadNames(Window& window, double seconds);
    bool SendValues(Window& window, std::string* error);
    std::string WindowName(const Window& window) const;

    const HostProfile& profile;
    std::string path;
    std::unique_ptr<Module> module;
    std::unique_ptr<Host> host;
    std::vector<std::unique_ptr<Window>> windows;
    std::vector<ParamInfo> params;
    std::vector<float> values;
    int width = 0, height = 0;
    bool closed = false;
};

} // namespace hostkit
