#include "sdk/ffglex/FFGLShader.h"

#include "sdk/ffglex/GLContextIdentity.h"

namespace ffglex {

bool FFGLShader::Compile(const std::string& vertexSource, const std::string& fragmentSource) {
    return Compile(vertexSource, std::string(), fragmentSource);
}

bool FFGLShader::Compile(const std::string& vertexSource, const std::string& geometrySource,
                         const std::string& fragmentSource,
                         const std::vector<std::string>& feedbackVaryings) {
    return Request({vertexSource, geometrySource, fragmentSource, feedbackVaryings}) &&
           Poll(true) == ProgramState::Ready;
}

bool FFGLShader::Request(const std::string& vertexSource, const std::string& fragmentSource) {
    return Request({vertexSource, std::string(), fragmentSource, {}});
}

bool FFGLShader::Request(const ProgramSources& sources) {
    if (sources.vertex.empty())
        return false;
    if (sources.fragment.empty() && sources.feedbackVaryings.empty())
        return false;
    FreeGLResources();
    cacheEntry = ProgramCache::Request(CurrentGLContextId(), sources);
    return true;
}

ProgramState FFGLShader::Poll() {
    return Poll(false);
}

ProgramState FFGLShader::Poll(bool wait) {
    if (program)
        return ProgramState::Ready;
    if (!cacheEntry)
        return ProgramState::Failed;
    const ProgramState state = ProgramCache::Poll(cacheEntry, wait);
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
    program = 0;
    uniformLocations.clear();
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

void FFGLShader::Set(const char* name, float x) {
    GLint location = FindUniform(name);
    if (location >= 0)
        glUniform1f(location, x);
}

void FFGLShader::Set(const char* name, float x, float y) {
    GLint location = FindUniform(name);
    if (location >= 0)
        glUniform2f(location, x, y);
}

void FFGLShader::Set(const char* name, float x, float y, float z) {
    GLint location = FindUniform(name);
    if (location >= 0)
        glUniform3f(location, x, y, z);
}

void FFGLShader::Set(const char* name, float x, float y, float z, float w) {
    GLint location = FindUniform(name);
    if (location >= 0)
        glUniform4f(location, x, y, z, w);
}

void FFGLShader::Set(const char* name, int value) {
    GLint location = FindUniform(name);
    if (location >= 0)
        glUniform1i(location, value);
}

} // namespace ffglex
