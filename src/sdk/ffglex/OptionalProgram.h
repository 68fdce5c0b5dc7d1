#pragma once
// A program a stage can do without: requested at GL initialisation, waited for by the first
// frame that needs it, and, when it fails, logged once as the stage's fallback and not tried
// again until Release.
#include "sdk/ffglex/FFGLShader.h"

#include <string>
#include <utility>

namespace ffglex {

class OptionalProgram {
public:
    // `fallback` says what the stage does without the program, for the log.
    explicit OptionalProgram(std::string fallback) : fallback(std::move(fallback)) {}

    // Queues the build; a request that cannot make a program is the failure.
    void Request(const ProgramSources& sources);
    // The same, from a caller's own request on the program: false is the failure.
    void Requested(bool requested);
    // True once built; waits for the build the first time it is asked.
    bool Ready();
    void Release();

    FFGLShader& Program() { return program; }

private:
    void Fail();

    FFGLShader program;
    std::string fallback;
    bool failed = false;
};

} // namespace ffglex
