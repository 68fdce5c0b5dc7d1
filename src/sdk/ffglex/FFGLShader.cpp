#include "sdk/ffglex/FFGLShader.h"

#include "platform/Platform.h"
#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/ProgramCache.h"

namespace ffglex {

namespace {
const char kKeySeparator = '\x01';
const char kVaryingTerminator = '\x02';

const char* stageLabel(GLenum stage) {
    switch (stage) {
    case GL_VERTEX_SHADER:
        return "Vertex Shader error: ";
    case GL_GEOMETRY_SHADER:
        return "Geometry Shader error: ";
    default:
        return "Fragment Shader error: ";
    }
}
} // namespace

bool FFGLShader::Compile(const std::string& vertexSource, const std::string& fragmentSource) {
    return Compile(vertexSource, std::string(), fragmentSource);
}

bool FFGLShader::Compile(const std::string& vertexSource, const std::string& geometrySource,
                         const std::string& fragmentSource,
                         const std::vector<std::string>& feedbackVaryings) {
    if (vertexSource.empty())
        return false;
    if (fragmentSource.empty() && feedbackVaryings.empty())
        return false;
    FreeGLResources();

    std::string key = vertexSource;
    key += kKeySeparator;
    key += geometrySource;
    key += kKeySeparator;
    key += fragmentSource;
    key += kKeySeparator;
    for (const std::string& varying : feedbackVaryings) {
        key += varying;
        key += kVaryingTerminator;
    }
    void* context = platform::currentGLContext();

    GLuint shared = 0;
    if (ProgramCacheEntry* entry = ProgramCache::Acquire(context, key, &shared)) {
        cacheEntry = entry;
        program = shared;
        uniformLocations.clear();
        return true;
    }

    GLuint shader = 0;
    if (!CompileStage(GL_VERTEX_SHADER, vertexSource, &shader))
        return false;
    if (!geometrySource.empty() && !CompileStage(GL_GEOMETRY_SHADER, geometrySource, &shader))
        return false;
    if (!fragmentSource.empty() && !CompileStage(GL_FRAGMENT_SHADER, fragmentSource, &shader))
        return false;

    program = glCreateProgram();
    ownsProgram = true;
    for (GLuint s : ownedShaders)
        glAttachShader(program, s);
    if (!feedbackVaryings.empty()) {
        std::vector<const char*> names;
        for (const std::string& varying : feedbackVaryings)
            names.push_back(varying.c_str());
        glTransformFeedbackVaryings(program, static_cast<GLsizei>(names.size()), names.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::string message = std::string("Fragment Shader error: ") + log;
        FFGLLog(message.c_str());
        FreeGLResources();
        return false;
    }
    for (GLuint s : ownedShaders) {
        glDetachShader(program, s);
        glDeleteShader(s);
    }
    ownedShaders.clear();
    ownsProgram = false;
    cacheEntry = ProgramCache::Insert(context, key, program);
    uniformLocations.clear();
    return true;
}

bool FFGLShader::CompileStage(GLenum stage, const std::string& source, GLuint* shader) {
    *shader = glCreateShader(stage);
    ownedShaders.push_back(*shader);
    const char* text = source.c_str();
    glShaderSource(*shader, 1, &text, nullptr);
    glCompileShader(*shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return true;
    GLint length = 0;
    glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(*shader, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    std::string message = stageLabel(stage) + log;
    FFGLLog(message.c_str());
    FreeGLResources();
    return false;
}

void FFGLShader::FreeGLResources() {
    if (cacheEntry) {
        ProgramCache::Release(cacheEntry);
        cacheEntry = nullptr;
    } else if (ownsProgram && program) {
        glDeleteProgram(program);
    }
    for (GLuint s : ownedShaders)
        glDeleteShader(s);
    ownedShaders.clear();
    ownsProgram = false;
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
