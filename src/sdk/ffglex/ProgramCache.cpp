/*
 * Builds, shares and frees linked GL programs through one process-wide list guarded by one mutex.
 * A request either raises the use count of a matching entry or issues a new build; polling later
 * reads the compile and link results, drops the shaders, resolves the pass's table and settles the
 * state. Compiling, reading results and deleting happen outside the lock, but the searches ask
 * glIsProgram under it, so a caller needs the entry's context current. An entry pointer stays good
 * until its last use is released.
 */
#include "sdk/ffglex/ProgramCache.h"

#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/ForgetGLNames.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ffglex {

struct ProgramCacheEntry {
    GLContextId context;
    std::string key;
    std::string label;
    // Not owned, and read long after the request, so it must outlive the entry. Request compares
    // the address: two tables with equal contents give two programs.
    const ProgramTable* table;
    // Back to 0 once a build has failed, because Poll deletes the program then.
    GLuint program;
    // The compiled stages, kept until the build's result has been read.
    std::vector<std::pair<GLenum, GLuint>> shaders;
    // Leaves Building once, in Poll, and does not return to it.
    ProgramState state;
    int useCount;
    // Per uniform of the table, once linked.
    std::vector<GLint> locations;
    // The names already reported as missing from the table, under the cache lock.
    std::vector<std::string> reported;
};

namespace {
// Keeps the stages apart in the key: without it, vertex "ab" with geometry "c" would match vertex
// "a" with geometry "bc".
const char kKeySeparator = '\x01';
// Ends each varying, so that the lists "a", "bc" and "ab", "c" give different keys.
const char kVaryingTerminator = '\x02';

// Not recursive: a visitor run by EachLive must not call anything that takes this lock again.
std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

// Held by pointer, so that an entry handed out by Request keeps its address when the list grows or
// loses another entry.
std::vector<std::unique_ptr<ProgramCacheEntry>>& entries() {
    static std::vector<std::unique_ptr<ProgramCacheEntry>> list;
    return list;
}

// Atomic because both counters are raised outside the cache lock.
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

// One line: what went wrong, the program's label in brackets, then the detail.
void LogProgram(const char* what, const ProgramCacheEntry& entry, const std::string& detail) {
    FFGLLog((std::string(what) + "[" + entry.label + "] " + detail).c_str());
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
        // An empty source leaves its stage out, so a vertex source with feedback varyings alone
        // links with one shader.
        if (source->empty())
            continue;
        GLuint shader = glCreateShader(stage);
        const char* text = source->c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(entry->program, shader);
        entry->shaders.emplace_back(stage, shader);
    }
    // Has to come before the link, since varyings take effect only when the program is linked. GL
    // copies the names, so the pointer array may go at the end of the block.
    if (!sources.feedbackVaryings.empty()) {
        std::vector<const char*> names;
        for (const std::string& varying : sources.feedbackVaryings)
            names.push_back(varying.c_str());
        glTransformFeedbackVaryings(entry->program, static_cast<GLsizei>(names.size()),
                                    names.data(), GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(entry->program);
}

// False also means "not known": without background builds there is no completion query to ask, and
// Poll then counts its read as a blocking one.
bool BuildComplete(const ProgramCacheEntry& entry) {
    if (!ProgramCache::BuildsInBackground())
        return false;
    GLint complete = GL_FALSE;
    glGetProgramiv(entry.program, GL_COMPLETION_STATUS_KHR, &complete);
    return complete == GL_TRUE;
}

// Logs the first failed stage, or the link, as one line.
bool BuildSucceeded(const ProgramCacheEntry& entry) {
    // Stages come before the link, because a stage that failed to compile makes the link fail too
    // and its own log names the cause.
    for (const auto& [stage, shader] : entry.shaders) {
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == GL_TRUE)
            continue;
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminator. A length of 0 still gets one byte, so the
        // buffer is never empty.
        std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
        // Cuts at the first terminator: a reported length of 12 leaves 11 characters.
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
        LogProgram(stageLabel(stage), entry, log);
        return false;
    }
    GLint linked = GL_FALSE;
    glGetProgramiv(entry.program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return true;
    // A longer link log is cut to 1023 characters and the terminator.
    char log[1024] = {};
    glGetProgramInfoLog(entry.program, sizeof log, nullptr, log);
    LogProgram("Link error: ", entry, log);
    return false;
}

// The table's samplers on their units, set once: glProgramUniform leaves the host's program in
// use alone.
void ResolveTable(ProgramCacheEntry& entry) {
    if (!entry.table)
        return;
    for (const SamplerUnit& sampler : entry.table->samplers) {
        const GLint location = glGetUniformLocation(entry.program, sampler.name);
        if (location >= 0)
            glProgramUniform1i(entry.program, location, static_cast<GLint>(sampler.unit));
        else if (!sampler.optional)
            LogProgram("Sampler not in program: ", entry, sampler.name);
    }
    for (const UniformName& uniform : entry.table->uniforms) {
        // Stored even when it is -1, so that index i here stays index i of the table's uniforms,
        // which UniformLocation relies on.
        entry.locations.push_back(glGetUniformLocation(entry.program, uniform.name));
        if (entry.locations.back() < 0 && !uniform.optional)
            LogProgram("Uniform not in program: ", entry, uniform.name);
    }
}

// The name is recorded under the lock and logged after it, so two threads cannot both report it
// and no log write holds up the cache.
void ReportUnlisted(ProgramCacheEntry& entry, const char* name) {
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        if (std::find(entry.reported.begin(), entry.reported.end(), name) != entry.reported.end())
            return;
        entry.reported.emplace_back(name);
    }
    LogProgram("Not in the pass's table: ", entry, name);
}

// Visits the live and building programs of the context, oldest first, under the lock.
void EachLive(GLContextId context, const std::function<void(const ProgramCacheEntry&)>& visit) {
    std::lock_guard<std::mutex> guard(cacheLock());
    for (const auto& entry : entries())
        if (entry->context == context && entry->state != ProgramState::Failed &&
            glIsProgram(entry->program))
            visit(*entry);
}

// Detaches first, because a shader that is still attached is only marked for deletion and lives on
// with its program. Clearing the list makes a second call, as from Release after Poll, do nothing.
void DeleteShaders(ProgramCacheEntry& entry) {
    for (const auto& stage : entry.shaders) {
        if (entry.program && glIsProgram(entry.program))
            glDetachShader(entry.program, stage.second);
        glDeleteShader(stage.second);
    }
    entry.shaders.clear();
}
} // namespace

// Vertex "V", no geometry, fragment "F" and varying "p" give V, 1, 1, F, 1, p, 2. Label and table
// stay out of the key.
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

// The label is not compared, so an adopted program keeps the one it was first built under.
ProgramCacheEntry* ProgramCache::Request(GLContextId context, const ProgramSources& sources) {
    std::string key = sources.Key();
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        for (auto& entry : entries()) {
            // Failed entries are passed over, so asking again for the same sources starts a fresh
            // build.
            if (entry->context != context || entry->table != sources.table || entry->key != key ||
                entry->state == ProgramState::Failed || !glIsProgram(entry->program))
                continue;
            ++entry->useCount;
            return entry.get();
        }
    }
    auto entry = std::make_unique<ProgramCacheEntry>(ProgramCacheEntry{context,
                                                                       std::move(key),
                                                                       sources.label,
                                                                       sources.table,
                                                                       0,
                                                                       {},
                                                                       ProgramState::Building,
                                                                       1,
                                                                       {},
                                                                       {}});
    StartBuild(sources, entry.get());
    ++builds;
    // Taken before the move below empties the owning pointer; the entry itself does not move.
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

// A settled entry answers at once, so its failure is logged and its table resolved a single time.
ProgramState ProgramCache::Poll(ProgramCacheEntry* entry, bool wait) {
    if (entry->state != ProgramState::Building)
        return entry->state;
    const bool complete = BuildComplete(*entry);
    if (!complete && !wait)
        return ProgramState::Building;
    // Reading the status below now makes the driver finish the build first.
    if (!complete)
        ++blockingBuilds;
    const bool succeeded = BuildSucceeded(*entry);
    // Only after the result is read, since the compile logs belong to the shaders.
    DeleteShaders(*entry);
    if (succeeded) {
        ResolveTable(*entry);
    } else {
        glDeleteProgram(entry->program);
        entry->program = 0;
    }
    // The state changes last, with the locations already filled, and under the lock because
    // Request and EachLive read it there.
    std::lock_guard<std::mutex> guard(cacheLock());
    entry->state = succeeded ? ProgramState::Ready : ProgramState::Failed;
    return entry->state;
}

GLuint ProgramCache::Program(const ProgramCacheEntry* entry) {
    return entry->state == ProgramState::Ready ? entry->program : 0;
}

GLint ProgramCache::UniformLocation(ProgramCacheEntry* entry, const char* name) {
    // The entry must have been requested with a table. Before the program is Ready the locations
    // are still empty, so a listed name gives -1 without a report.
    const std::vector<UniformName>& uniforms = entry->table->uniforms;
    for (size_t i = 0; i < uniforms.size(); ++i)
        if (std::strcmp(uniforms[i].name, name) == 0)
            return i < entry->locations.size() ? entry->locations[i] : -1;
    ReportUnlisted(*entry, name);
    return -1;
}

int ProgramCache::SamplerUnit(ProgramCacheEntry* entry, const char* name) {
    // Answers from the table alone, so the build need not be finished. The type is qualified
    // because this method's name hides it.
    for (const ffglex::SamplerUnit& sampler : entry->table->samplers)
        if (std::strcmp(sampler.name, name) == 0)
            return static_cast<int>(sampler.unit);
    ReportUnlisted(*entry, name);
    return -1;
}

void ProgramCache::Release(ProgramCacheEntry* entry) {
    // Carries the entry out of the locked block, so the GL deletes run without the lock and the
    // entry is freed on return.
    std::unique_ptr<ProgramCacheEntry> leaving;
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        if (--entry->useCount > 0)
            return;
        auto& list = entries();
        auto found = std::find_if(list.begin(), list.end(),
                                  [entry](const auto& e) { return e.get() == entry; });
        // Moved out before the erase, which would otherwise destroy the entry while it is still
        // needed.
        leaving = std::move(*found);
        list.erase(found);
    }
    // In another context the same numbers may name other objects, so nothing is deleted there.
    if (ForgetGLNames::Active() || CurrentGLContextId() != leaving->context)
        return;
    // Shaders are left here only when the entry is released before Poll has read its result.
    DeleteShaders(*leaving);
    if (leaving->program && glIsProgram(leaving->program))
        glDeleteProgram(leaving->program);
}

std::vector<std::string> ProgramCache::Keys(GLContextId context) {
    std::vector<std::string> keys;
    EachLive(context, [&](const ProgramCacheEntry& entry) { keys.push_back(entry.key); });
    return keys;
}

std::vector<ProgramLabel> ProgramCache::Labels(GLContextId context) {
    std::vector<ProgramLabel> labels;
    EachLive(context, [&](const ProgramCacheEntry& entry) {
        labels.push_back({entry.label, entry.table});
    });
    return labels;
}

bool ProgramCache::BuildsInBackground() {
    if (!GLEW_KHR_parallel_shader_compile && !GLEW_ARB_parallel_shader_compile)
        return false;
    // The host may have asked for no compiler threads; then every build is synchronous.
    GLint threads = 0;
    // The ARB extension uses the same value for this query. An unlimited count of 0xFFFFFFFF may
    // read as -1, hence the test against 0 rather than for a positive number.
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
