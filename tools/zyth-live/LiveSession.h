#pragma once
// The module hosted in the live window: loaded, instantiated on the window's context and driven
// through plugMain once per drawn frame. The window keeps GL state of its own (the panel's),
// so calls are checked for the GL errors they raise, not against the full state contract.
#include "FrameSize.h"
#include "Host.h"
#include "HostTextures.h"
#include "Module.h"

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

namespace zyth_live {

class LiveSession {
public:
    LiveSession() = default;
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;
    ~LiveSession();

    // The window's context must be current. *error is one line.
    bool Start(const std::string& modulePath, zyth_render::FrameSize size, std::string* error);
    const std::vector<hostkit::ParamInfo>& Parameters() const { return params; }

    // A new input picture, when there is one.
    void Upload(const hostkit::Image& picture);
    bool HasInput() const { return input.handle != 0; }
    // One frame: the clock, the beat, every value that differs from what the module holds,
    // then process into the output. Problems go to standard output, one line each.
    bool Frame(double seconds, float bpm, float barPhase, const std::vector<float>& values);

    const hostkit::HostFramebuffer& Output() const { return output; }
    const hostkit::HostTexture& Input() const { return input; }
    // The module's GPU time of a recent frame, in milliseconds; negative before the first.
    double GpuMilliseconds() const { return gpuMs; }

private:
    void ReadTimer();

    std::unique_ptr<hostkit::Module> module;
    std::unique_ptr<hostkit::Host> host;
    void* instance = nullptr;
    std::vector<hostkit::ParamInfo> params;
    std::vector<float> sent;
    hostkit::HostTexture input;
    hostkit::HostFramebuffer output;
    // A ring of timer queries: each is read a few frames after it was issued, never waited on.
    static const int kTimers = 4;
    GLuint timers[kTimers] = {};
    bool issued[kTimers] = {};
    int nextTimer = 0;
    double gpuMs = -1;
    size_t violationsShown = 0;
};

} // namespace zyth_live
