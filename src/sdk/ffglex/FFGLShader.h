#pragma once
#include "sdk/ffglex/GL.h"
#include "sdk/ffglex/ProgramCache.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace ffglex {

// A GLSL program compiled through the process-wide program cache. Because a program may be
// shared with other instances, its uniforms are whatever the last user set: send them all
// before every draw.
class FFGLShader {
public:
    FFGLShader() = default;
    FFGLShader(const FFGLShader&) = delete;
    FFGLShader& operator=(const FFGLShader&) = delete;
    ~FFGLShader() = default; // GL objects are released by FreeGLResources on the GL thread.

    bool Compile(const std::string& vertexSource, const std::string& fragmentSource);
    bool Compile(const std::string& vertexSource, const std::string& geometrySource,
                 const std::string& fragmentSource,
                 const std::vector<std::string>& feedbackVaryings = {});
    // Starts the build, or adopts the cached one, without waiting for it: Poll tells when the
    // program is ready. False only for sources that cannot make a program.
    bool Request(const std::string& vertexSource, const std::string& fragmentSource);
    // Ready once the build is done (then IsReady); Failed when it failed or nothing was
    // requested. Never waits.
    ProgramState Poll();
    void FreeGLResources();

    bool IsReady() const { return program != 0; }
    GLuint GetGLID() const { return program; }

    void Use() const { glUseProgram(program); }
    // -1 when the program has no active uniform of that name.
    GLint FindUniform(const char* name);

    void Set(const char* name, float x);
    void Set(const char* name, float x, float y);
    void Set(const char* name, float x, float y, float z);
    void Set(const char* name, float x, float y, float z, float w);
    void Set(const char* name, int value);

private:
    bool Request(const ProgramSources& sources);
    ProgramState Poll(bool wait);

    GLuint program = 0;
    ProgramCacheEntry* cacheEntry = nullptr;
    std::unordered_map<std::string, GLint> uniformLocations;
};

} // namespace ffglex
