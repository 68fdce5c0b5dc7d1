/*
 * Hosts one module and runs it once per drawn frame, remembering the parameter values it last
 * accepted so that only changes are sent. Start must succeed before Frame, which uses host and
 * instance unchecked; until Upload supplies a picture, the module gets a null input. Frame wraps
 * the process call in a GPU timer query, and ReadTimer collects the result in a later frame. The
 * destructor makes GL calls too, so the context must outlive the session.
 */
#include "LiveSession.h"

#include <cstdio>
#include <iostream>

namespace zyth_live {

// Copes with a Start that stopped part way: null pointers and a zero timers[0] skip what was never
// made.
LiveSession::~LiveSession() {
    if (host && instance)
        host->Deinstantiate(instance);
    if (host)
        host->Deinitialise();
    if (timers[0])
        glDeleteQueries(kTimers, timers);
    input.Release();
    output.Release();
}

bool LiveSession::Start(const std::string& modulePath, zyth_render::FrameSize size,
                        std::string* error) {
    module = hostkit::Module::Load(modulePath, error);
    if (!module)
        return false;
    host = std::make_unique<hostkit::Host>(*module, hostkit::Host::Check::ErrorsOnly);
    if (!host->Initialise()) {
        *error = modulePath + " failed to initialise";
        return false;
    }
    instance = host->Instantiate(size.width, size.height);
    if (!instance) {
        *error = modulePath + " failed to instantiate";
        return false;
    }
    params = host->Parameters(instance);
    // The defaults stand for what a fresh instance holds, so a value equal to its default is not
    // sent in the first frame.
    for (const hostkit::ParamInfo& param : params)
        sent.push_back(param.defaultValue);
    if (!output.Create(size.width, size.height)) {
        *error = "cannot create the output framebuffer";
        return false;
    }
    glGenQueries(kTimers, timers);
    return true;
}

void LiveSession::Upload(const hostkit::Image& picture) {
    if (input.handle && picture.width == input.width && picture.height == input.height)
        input.Upload(picture);
    else
        input.Create(picture);
}

bool LiveSession::Frame(double seconds, float bpm, float barPhase,
                        const std::vector<float>& values) {
    // The window's own errors are reported as its own, so none is blamed on the module.
    for (GLenum own = glGetError(); own != GL_NO_ERROR; own = glGetError())
        std::printf("zyth-live: the window's own GL error 0x%04X\n", own);
    host->SetTime(instance, seconds);
    host->SetBeatInfo(instance, bpm, barPhase);
    // sent[i] moves on only when SetParameter succeeds, so a refused value is tried again next
    // frame.
    for (size_t i = 0; i < params.size() && i < values.size(); ++i)
        if (values[i] != sent[i] &&
            host->SetParameter(instance, static_cast<uint32_t>(i), values[i]))
            sent[i] = values[i];
    ReadTimer();
    output.Clear(0, 0, 0, 0);
    // A slot whose result is still pending leaves this frame untimed, since reusing it would lose
    // that result.
    const bool timing = !issued[nextTimer];
    if (timing)
        glBeginQuery(GL_TIME_ELAPSED, timers[nextTimer]);
    const bool ok = host->Process(instance, input.handle ? &input : nullptr, output);
    if (timing) {
        glEndQuery(GL_TIME_ELAPSED);
        issued[nextTimer] = true;
        nextTimer = (nextTimer + 1) % kTimers;
    }
    const std::vector<std::string>& violations = host->Violations();
    for (; violationsShown < violations.size(); ++violationsShown)
        std::printf("zyth-live: %s\n", violations[violationsShown].c_str());
    std::fflush(stdout);
    return ok;
}

void LiveSession::ReadTimer() {
    // Goes by slot, not by age: if several results are ready, the highest slot sets gpuMs.
    for (int i = 0; i < kTimers; ++i) {
        if (!issued[i])
            continue;
        GLint available = 0;
        glGetQueryObjectiv(timers[i], GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
            continue;
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(timers[i], GL_QUERY_RESULT, &nanoseconds);
        gpuMs = static_cast<double>(nanoseconds) / 1e6;
        issued[i] = false;
    }
}

} // namespace zyth_live
