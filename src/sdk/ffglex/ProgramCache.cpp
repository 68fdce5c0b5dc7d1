#include "sdk/ffglex/ProgramCache.h"

#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/ForgetGLNames.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace ffglex {

struct ProgramCacheEntry {
    GLContextId context;
    std::string key;
    GLuint program;
    // The compiled stages, kept until the build's result has been read.
    std::vector<std::pair<GLenum, GLuint>> shaders;
    ProgramState state;
    int useCount;
};

namespace {
const char kKeySeparator = '\x01';
const char kVaryingTerminator = '\x02';

std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<ProgramCacheEntry>>& entries() {
    static std::vector<std::unique_ptr<ProgramCacheEntry>> list;
    return list;
}

std::atomic<int> builds{0};
std::atomic<int> blockingBuilds{0};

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

// Compile and link are only issued here; nothing asks for a result, so a driver that builds in
// the background returns at once.
void StartBuild(const ProgramSources& sources, ProgramCacheEntry* entry) {
    const std::pair<GLenum, const std::string*> stages[] = {
        {GL_VERTEX_SHADER, &sources.vertex},
        {GL_GEOMETRY_SHADER, &sources.geometry},
        {GL_FRAGMENT_SHADER, &sources.fragment}};
    entry->program = glCreateProgram();
    for (const auto& [stage, source] : stages) {
        if (source->empty())
            continue;
        GLuint shader = glCreateShader(stage);
        const char* text = source->c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(entry->program, shader);
        entry->shaders.emplace_back(stage, shader);
    }
    if (!sources.feedbackVaryings.empty()) {
        std::vector<const char*> names;
        for (const std::string& varying : sources.feedbackVaryings)
            names.push_back(varying.c_str());
        glTransformFeedbackVaryings(entry->program, static_cast<GLsizei>(names.size()),
                                    names.data(), GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(entry->program);
}

bool BuildComplete(const ProgramCacheEntry& entry) {
    if (!ProgramCache::BuildsInBackground())
        return false;
    GLint complete = GL_FALSE;
    glGetProgramiv(entry.program, GL_COMPLETION_STATUS_KHR, &complete);
    return complete == GL_TRUE;
}

// Logs the first failed stage, or the link, as one line.
bool BuildSucceeded(const ProgramCacheEntry& entry) {
    for (const auto& [stage, shader] : entry.shaders) {
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == GL_TRUE)
            continue;
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
        FFGLLog((stageLabel(stage) + log).c_str());
        return false;
    }
    GLint linked = GL_FALSE;
    glGetProgramiv(entry.program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return true;
    char log[1024] = {};
    glGetProgramInfoLog(entry.program, sizeof log, nullptr, log);
    FFGLLog((std::string("Fragment Shader error: ") + log).c_str());
    return false;
}

void DeleteShaders(ProgramCacheEntry& entry) {
    for (const auto& stage : entry.shaders) {
        if (entry.program && glIsProgram(entry.program))
            glDetachShader(entry.program, stage.second);
        glDeleteShader(stage.second);
    }
    entry.shaders.clear();
}
} // namespace

std::string ProgramSources::Key() const {
    std::string key = vertex;
    key += kKeySeparator;
    key += geometry;
    key += kKeySeparator;
    key += fragment;
    key += kKeySeparator;
    for (const std::string& varying : feedbackVaryings) {
        key += varying;
        key += kVaryingTerminator;
    }
    return key;
}

ProgramCacheEntry* ProgramCache::Request(GLContextId context, const ProgramSources& sources) {
    std::string key = sources.Key();
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        for (auto& entry : entries()) {
            if (entry->context != context || entry->key != key ||
                entry->state == ProgramState::Failed || !glIsProgram(entry->program))
                continue;
            ++entry->useCount;
            return entry.get();
        }
    }
    auto entry = std::make_unique<ProgramCacheEntry>(
        ProgramCacheEntry{context, std::move(key), 0, {}, ProgramState::Building, 1});
    StartBuild(sources, entry.get());
    ++builds;
    ProgramCacheEntry* started = entry.get();
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        entries().push_back(std::move(entry));
    }
    // Without background builds the driver has built it already or will on the first read:
    // read it now, so that a request made at GL initialisation never leaves a frame to wait.
    if (!BuildsInBackground())
        Poll(started, true);
    return started;
}

ProgramState ProgramCache::Poll(ProgramCacheEntry* entry, bool wait) {
    if (entry->state != ProgramState::Building)
        return entry->state;
    const bool complete = BuildComplete(*entry);
    if (!complete && !wait)
        return ProgramState::Building;
    if (!complete)
        ++blockingBuilds;
    const bool succeeded = BuildSucceeded(*entry);
    DeleteShaders(*entry);
    if (!succeeded) {
        glDeleteProgram(entry->program);
        entry->program = 0;
    }
    std::lock_guard<std::mutex> guard(cacheLock());
    entry->state = succeeded ? ProgramState::Ready : ProgramState::Failed;
    return entry->state;
}

GLuint ProgramCache::Program(const ProgramCacheEntry* entry) {
    return entry->state == ProgramState::Ready ? entry->program : 0;
}

void ProgramCache::Release(ProgramCacheEntry* entry) {
    std::unique_ptr<ProgramCacheEntry> leaving;
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        if (--entry->useCount > 0)
            return;
        auto& list = entries();
        auto found = std::find_if(list.begin(), list.end(),
                                  [entry](const auto& e) { return e.get() == entry; });
        leaving = std::move(*found);
        list.erase(found);
    }
    if (ForgetGLNames::Active() || CurrentGLContextId() != leaving->context)
        return;
    DeleteShaders(*leaving);
    if (leaving->program && glIsProgram(leaving->program))
        glDeleteProgram(leaving->program);
}

std::vector<std::string> ProgramCache::Keys(GLContextId context) {
    std::lock_guard<std::mutex> guard(cacheLock());
    std::vector<std::string> keys;
    for (const auto& entry : entries())
        if (entry->context == context && entry->state != ProgramState::Failed &&
            glIsProgram(entry->program))
            keys.push_back(entry->key);
    return keys;
}

bool ProgramCache::BuildsInBackground() {
    if (!GLEW_KHR_parallel_shader_compile && !GLEW_ARB_parallel_shader_compile)
        return false;
    // The host may have asked for no compiler threads; then every build is synchronous.
    GLint threads = 0;
    glGetIntegerv(GL_MAX_SHADER_COMPILER_THREADS_KHR, &threads);
    return threads != 0;
}

int ProgramCache::Builds() {
    return builds.load();
}

int ProgramCache::BlockingBuilds() {
    return blockingBuilds.load();
}

} // namespace ffglex
