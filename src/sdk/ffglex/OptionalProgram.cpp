/*
 * Drives one program from request to release, with a failure flag that Fail sets and Release
 * clears.
 */
#include "sdk/ffglex/OptionalProgram.h"

#include "sdk/ffglex/FFGLLog.h"

namespace ffglex {

void OptionalProgram::Request(const ProgramSources& sources) {
    Requested(program.Request(sources));
}

void OptionalProgram::Requested(bool requested) {
    if (!requested)
        Fail();
}

bool OptionalProgram::Ready() {
    // The flag stops later calls from finishing, and logging, the failed build again.
    if (!program.IsReady() && !failed && program.Finish() != ProgramState::Ready)
        Fail();
    return program.IsReady();
}

void OptionalProgram::Release() {
    program.FreeGLResources();
    failed = false;
}

void OptionalProgram::Fail() {
    program.FreeGLResources();
    failed = true;
    FFGLLog(fallback.c_str());
}

} // namespace ffglex
