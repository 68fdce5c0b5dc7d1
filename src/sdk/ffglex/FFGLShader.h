#pragma once
#include "sdk/ffglex/GL.h"
#include "sdk/ffglex/ProgramCache.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace ffglex {

// A GLSL program compiled through the process-wide program cache. Because a program may be
// shared with other instances, its uniforms are whatever the last user set: send them all
// before every draw. A program built with a table (ProgramSources::table) is set through its
// members: the location was resolved at link, so a draw searches no name; a member of another
// table is reported once.
class FFGLShader {
public:
    FFGLShader() = default;
    FFGLShader(const FFGLShader&) = delete;
    FFGLShader& operator=(const FFGLShader&) = delete;
    ~FFGLShader() = default; // GL objects are released by FreeGLResources on the GL thread.

    bool Compile(const ProgramSources& sources);
    bool Compile(const ShaderSource& vertexSource, const ShaderSource& fragmentSource);
    // Queues the build, or adopts the cached one, without waiting for it: Poll tells when the
    // program is ready. False only for sources that cannot make a program.
    bool Request(const ProgramSources& sources);
    bool Request(const ShaderSource& vertexSource, const ShaderSource& fragmentSource);
    // Ready once the build is done (then IsReady); Failed when it failed or nothing was
    // requested. Never waits.
    ProgramState Poll();
    // Starts the requested build now if it is still queued, without waiting for it where the
    // driver builds in the background: for a program the next frames want.
    void Start();
    // Ready or Failed: starts the requested build if it is still queued and waits for it.
    ProgramState Finish();
    void FreeGLResources();

    bool IsReady() const { return program != 0; }
    GLuint GetGLID() const { return program; }

    void Use() const { glUseProgram(program); }
    // -1 when the program has no active uniform of that name.
    GLint FindUniform(const char* name);
    // The sampler's unit; -1 unless the program is ready and built with the sampler's table.
    int SamplerUnit(const Sampler& sampler);

    // The program must be in use.
    void Set(const FloatUniform& u, float x) { Send(Location(u.owner, u.index), x); }
    void Set(const Vec2Uniform& u, float x, float y) { Send(Location(u.owner, u.index), x, y); }
    void Set(const Vec3Uniform& u, float x, float y, float z) {
        Send(Location(u.owner, u.index), x, y, z);
    }
    void Set(const Vec4Uniform& u, float x, float y, float z, float w) {
        Send(Location(u.owner, u.index), x, y, z, w);
    }
    void Set(const IntUniform& u, int value) { Send(Location(u.owner, u.index), value); }
    // For the uniforms a program may or may not declare (an effect's parameters): never
    // reported.
    template <class... Values> void SetIfPresent(const char* name, Values... values) {
        Send(FindUniform(name), values...);
    }
    // The same for a uniform sent on every draw: the name is looked up once per program, and
    // the location kept under `slot`, the caller's own number for the uniform.
    template <class... Values> void SetIfPresent(size_t slot, const char* name, Values... values) {
        Send(SlotUniform(slot, name), values...);
    }

private:
    ProgramState Poll(bool wait);
    GLint Location(const ProgramUniforms* uniforms, size_t index);
    GLint SlotUniform(size_t slot, const char* name);

    static void Send(GLint location, float x);
    static void Send(GLint location, float x, float y);
    static void Send(GLint location, float x, float y, float z);
    static void Send(GLint location, float x, float y, float z, float w);
    static void Send(GLint location, int value);

    GLuint program = 0;
    ProgramCacheEntry* cacheEntry = nullptr;
    bool hasTable = false;
    std::unordered_map<std::string, GLint> uniformLocations;
    std::vector<GLint> slotLocations; // kUnresolved until looked up
    static constexpr GLint kUnresolved = -2;
};

} // namespace ffglex
