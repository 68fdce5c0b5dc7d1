#pragma once
// What the render and the bench share: a module loaded on a fresh GL context, driven as a
// host does, and the user's parameter settings applied to its instance.
#include "Automation.h"
#include "Errors.h"
#include "FrameSize.h"
#include "GLContext.h"
#include "Host.h"
#include "Module.h"

#include <memory>
#include <string>
#include <vector>

namespace zyth_render {

// A GL context with the module loaded and, once instantiated, one instance of it.
class ModuleSession {
public:
    ModuleSession() = default;
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;
    ~ModuleSession() { Close(); }

    bool Open(const std::string& path, std::string* error);
    // Whether textures and viewports of `size` fit the open context; if not, *error names
    // `what` and the context's limit.
    bool Fits(FrameSize size, const std::string& what, std::string* error) const;
    bool Instantiate(FrameSize size);
    // Open, Fits and Instantiate, with one error naming the module or the size.
    bool Start(const std::string& path, FrameSize size, std::string* error);
    // Host time in seconds, and the tempo with the bar phase of that time, four beats a bar.
    bool SetClock(double seconds, double bpm);
    // Hands everything back to the module, as a host does before unloading it.
    void Close();
    // Every breach of the host's GL state contract so far, as one error; empty when none.
    std::string ViolationReport() const;

    hostkit::Host& Host() { return *host; }
    void* Instance() const { return instance; }

private:
    std::unique_ptr<hostkit::GLContext> context;
    std::unique_ptr<hostkit::Module> module;
    std::unique_ptr<hostkit::Host> host;
    void* instance = nullptr;
    bool closed = false;
};

// Frames render faster or slower than real time, so the module's clock must follow the host's
// time rather than the wall clock; the module reads this once, at its first frame.
void UseHostDrivenClock();

// Resolves every NAME=VALUE first (kExitUsage on a bad one), then sets them in order
// (kExitFailed when the module refuses one). *shown gets one "name = value" line per setting,
// as the module reads the value back.
ExitStatus ApplyAssignments(ModuleSession& session, const std::vector<std::string>& texts,
                            std::vector<std::string>* shown, std::string* error);

// Sends keyed parameters to an instance when their value changes, as a host's automation does.
class KeyPlayer {
public:
    explicit KeyPlayer(std::vector<KeyTrack> tracks);
    // Every track's value at `seconds`; false with *error when the module refuses one.
    bool Apply(hostkit::Host& host, void* instance, double seconds, std::string* error);

private:
    std::vector<KeyTrack> tracks;
    std::vector<float> sent; // NaN until first sent
};

} // namespace zyth_render
