/*
 * Holds one program borrowed from ProgramCache and sends uniforms to it. Request stores a cache
 * entry, Poll or Finish turns it into a program name once the build is done, and the lookups
 * answer -1 until then. FreeGLResources hands the entry back and drops the locations found for it;
 * the destructor does not, so the owner has to call it.
 */
#include "sdk/ffglex/FFGLShader.h"

#include "sdk/ffglex/GLContextIdentity.h"

namespace ffglex {

bool FFGLShader::Compile(const ProgramSources& sources) {
    // A refused request leaves an earlier program in place, and Finish would report that one as
    // Ready; the && keeps it from being asked.
    return Request(sources) && Finish() == ProgramState::Ready;
}

bool FFGLShader::Compile(const ShaderSource& vertexSource, const ShaderSource& fragmentSource) {
    return Compile({vertexSource, {}, fragmentSource, {}, "program", nullptr});
}

bool FFGLShader::Request(const ShaderSource& vertexSource, const ShaderSource& fragmentSource) {
    return Request({vertexSource, {}, fragmentSource, {}, "program", nullptr});
}

bool FFGLShader::Request(const ProgramSources& sources) {
    if (sources.vertex.empty())
        return false;
    // Only a program that captures feedback varyings may go without a fragment shader.
    if (sources.fragment.empty() && sources.feedbackVaryings.empty())
        return false;
    FreeGLResources();
    cacheEntry = ProgramCache::Request(CurrentGLContextId(), sources);
    hasTable = sources.table != nullptr;
    return true;
}

ProgramState FFGLShader::Poll() {
    return Poll(false);
}

void FFGLShader::Start() {
    if (cacheEntry && !program)
        ProgramCache::Start(cacheEntry);
}

ProgramState FFGLShader::Finish() {
    return Poll(true);
}

ProgramState FFGLShader::Poll(bool wait) {
    if (program)
        return ProgramState::Ready;
    if (!cacheEntry)
        return ProgramState::Failed;
    const ProgramState state = ProgramCache::Poll(cacheEntry, wait);
    // Failure gives the entry back, so later polls answer Failed without the cache until a new
    // Request.
    if (state == ProgramState::Ready)
        program = ProgramCache::Program(cacheEntry);
    else if (state == ProgramState::Failed)
        FreeGLResources();
    return state;
}

void FFGLShader::FreeGLResources() {
    if (cacheEntry)
        ProgramCache::Release(cacheEntry);
    cacheEntry = nullptr;
    hasTable = false;
    program = 0;
    // Locations hold for one program only; kept ones could address other uniforms of the next.
    uniformLocations.clear();
    slotLocations.clear();
}

GLint FFGLShader::SlotUniform(size_t slot, const char* name) {
    if (!program)
        return -1;
    // Slot 3 on an empty list makes four entries, 0 to 2 staying at -2. A missing uniform is
    // stored as -1, so it too is looked up once.
    if (slot >= slotLocations.size())
        slotLocations.resize(slot + 1, kUnresolved);
    if (slotLocations[slot] == kUnresolved)
        slotLocations[slot] = glGetUniformLocation(program, name);
    return slotLocations[slot];
}

GLint FFGLShader::FindUniform(const char* name) {
    if (!program)
        return -1;
    auto found = uniformLocations.find(name);
    if (found != uniformLocations.end())
        return found->second;
    GLint location = glGetUniformLocation(program, name);
    uniformLocations.emplace(name, location);
    return location;
}

GLint FFGLShader::Location(const ProgramUniforms* uniforms, size_t index) {
    return hasTable && program ? ProgramCache::UniformLocation(cacheEntry, uniforms, index) : -1;
}

int FFGLShader::SamplerUnit(const Sampler& sampler) {
    return hasTable && program ? ProgramCache::SamplerUnit(cacheEntry, sampler) : -1;
}

void FFGLShader::Send(GLint location, float x) {
    // A location of -1 means there is nothing to set, and the value is dropped.
    if (location >= 0)
        glUniform1f(location, x);
}

void FFGLShader::Send(GLint location, float x, float y) {
    if (location >= 0)
        glUniform2f(location, x, y);
}

void FFGLShader::Send(GLint location, float x, float y, float z) {
    if (location >= 0)
        glUniform3f(location, x, y, z);
}

void FFGLShader::Send(GLint location, float x, float y, float z, float w) {
    if (location >= 0)
        glUniform4f(location, x, y, z, w);
}

void FFGLShader::Send(GLint location, int value) {
    if (location >= 0)
        glUniform1i(location, value);
}

} // namespace ffglex
