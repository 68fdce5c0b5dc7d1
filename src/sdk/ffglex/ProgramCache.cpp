/*
 * Shares linked GL programs between users asking for the same sources and table in the same
 * context. Request finds an entry or queues a new one without compiling; Start, StartNext or a
 * waiting Poll issues the build; Poll reads the result, resolves the table and settles the state
 * as Ready or Failed. Release drops a use and, with the last one, the entry. The entry list, use
 * counts and state changes are guarded by cacheLock(), while building and deleting run outside it
 * on the thread whose context is current.
 */
#include "sdk/ffglex/ProgramCache.h"

#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/ForgetGLNames.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ffglex {

// Owned by the entries() list. Callers hold plain pointers, which stay valid while the list grows
// because each entry is its own allocation; they end with the last Release.
struct ProgramCacheEntry {
    GLContextId context;
    std::string key;
    std::string label;
    const ProgramTable* table;
    // 0 until the build starts, and again after a failed one.
    GLuint program;
    // The compiled stages with their parts' names, kept until the build's result has been read.
    struct Stage {
        GLenum stage;
        GLuint shader;
        ShaderSource parts;
    };
    std::vector<Stage> shaders;
    // The sources of a requested build not started yet; null once started.
    std::unique_ptr<ProgramSources> queued;
    // A frame polled the queued build: it starts before those nobody has asked for yet.
    bool asked;
    // Building covers both a queued entry and one already handed to the driver; `queued` tells
    // them apart.
    ProgramState state;
    int useCount;
    // Per uniform of the table, once linked.
    std::vector<GLint> locations;
    // The names already reported as missing from the table, under the cache lock.
    std::vector<std::string> reported;
};

namespace {
// Keeps the stage boundaries in the key: without it, text moved from the end of one stage to the
// start of the next would give the same key.
const char kKeySeparator = '\x01';
// Does the same for varyings: "ab", "c" and "a", "bc" must not share a program.
const char kVaryingTerminator = '\x02';

std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<ProgramCacheEntry>>& entries() {
    static std::vector<std::unique_ptr<ProgramCacheEntry>> list;
    return list;
}

// Counts the entries Request creates, whether or not their build has started; a shared entry adds
// nothing.
std::atomic<int> builds{0};
// Counts the results Poll read without knowing that the driver had finished.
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
    const std::pair<GLenum, const ShaderSource*> stages[] = {
        {GL_VERTEX_SHADER, &sources.vertex},
        {GL_GEOMETRY_SHADER, &sources.geometry},
        {GL_FRAGMENT_SHADER, &sources.fragment}};
    entry->program = glCreateProgram();
    // Debuggers and driver tools show the program by the name the log gives it.
    if (GLEW_KHR_debug)
        glObjectLabel(GL_PROGRAM, entry->program, -1, entry->label.c_str());
    for (const auto& [stage, source] : stages) {
        // A stage left empty, such as an unused geometry shader, gets no shader object.
        if (source->empty())
            continue;
        GLuint shader = glCreateShader(stage);
        const std::string joined = source->Text();
        const char* text = joined.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(entry->program, shader);
        // Only the part names are kept: NameLines finds a part by its position and needs no text.
        ShaderSource names;
        for (const ShaderPart& part : source->parts)
            names.parts.push_back({part.name, std::string()});
        entry->shaders.push_back({stage, shader, std::move(names)});
    }
    // Varyings take effect at the next link, so they must be set before glLinkProgram.
    // Interleaved, they land in one buffer in the order listed.
    if (!sources.feedbackVaryings.empty()) {
        std::vector<const char*> names;
        for (const std::string& varying : sources.feedbackVaryings)
            names.push_back(varying.c_str());
        glTransformFeedbackVaryings(entry->program, static_cast<GLsizei>(names.size()),
                                    names.data(), GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(entry->program);
}

// False also when the driver cannot tell: Poll then either waits for the result or leaves the
// build for later.
bool BuildComplete(const ProgramCacheEntry& entry) {
    if (!ProgramCache::BuildsInBackground())
        return false;
    GLint complete = GL_FALSE;
    glGetProgramiv(entry.program, GL_COMPLETION_STATUS_KHR, &complete);
    return complete == GL_TRUE;
}

// Logs the first failed stage, or the link, as one line.
bool BuildSucceeded(const ProgramCacheEntry& entry) {
    // The stages are read before the link, because a stage that did not compile fails the link too
    // and its own log names the cause. Asking for these statuses waits for a build still running.
    for (const auto& [stage, shader, parts] : entry.shaders) {
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == GL_TRUE)
            continue;
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one byte, so that the call below has a buffer even when the driver reports a
        // length of 0.
        std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
        // The reported length counts the terminator, so the text is cut at the first null.
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
        LogProgram(stageLabel(stage), entry, parts.NameLines(log));
        return false;
    }
    GLint linked = GL_FALSE;
    glGetProgramiv(entry.program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return true;
    char log[1024] = {};
    glGetProgramInfoLog(entry.program, sizeof log, nullptr, log);
    LogProgram("Link error: ", entry, log);
    return false;
}

// GL_NONE when the program has no active uniform of that name, which matches no listed type.
GLenum DeclaredType(GLuint program, const char* name) {
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, &name, &index);
    if (index == GL_INVALID_INDEX)
        return GL_NONE;
    GLint type = GL_NONE;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_TYPE, &type);
    return static_cast<GLenum>(type);
}

// The table's samplers on their units, set once: glProgramUniform leaves the host's program in
// use alone.
void ResolveTable(ProgramCacheEntry& entry) {
    if (!entry.table)
        return;
    if (entry.table->inputs)
        for (const SamplerUnit& sampler : entry.table->inputs->samplers) {
            const GLint location = glGetUniformLocation(entry.program, sampler.name);
            if (location >= 0)
                glProgramUniform1i(entry.program, location, static_cast<GLint>(sampler.unit));
            else if (!sampler.optional)
                LogProgram("Sampler not in program: ", entry, sampler.name);
        }
    // A block larger than the record would read past the data the module supplies, so it is logged
    // and its binding is not set. A smaller one is accepted.
    if (const UniformBlock* block = entry.table->block) {
        const GLuint index = glGetUniformBlockIndex(entry.program, block->name);
        GLint size = 0;
        if (index != GL_INVALID_INDEX)
            glGetActiveUniformBlockiv(entry.program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        if (index == GL_INVALID_INDEX) {
            if (!block->optional)
                LogProgram("Uniform block not in program: ", entry, block->name);
        } else if (static_cast<size_t>(size) > block->size) {
            LogProgram("Uniform block larger than its record: ", entry, block->name);
        } else {
            glUniformBlockBinding(entry.program, index, block->binding);
        }
    }
    if (!entry.table->uniforms)
        return;
    // One location is pushed for each listed uniform, even a missing one, so that an index into
    // the table is also an index into `locations`.
    for (const UniformName& uniform : entry.table->uniforms->uniforms) {
        entry.locations.push_back(glGetUniformLocation(entry.program, uniform.name));
        if (entry.locations.back() < 0) {
            if (!uniform.optional)
                LogProgram("Uniform not in program: ", entry, uniform.name);
        } else if (DeclaredType(entry.program, uniform.name) != GLType(uniform.type)) {
            LogProgram("Uniform of another type in program: ", entry, uniform.name);
            // GL silently ignores a value set at location -1, where a call of the wrong type would
            // raise an error.
            entry.locations.back() = -1;
        }
    }
}

// Logs a name once per entry, since a draw may ask for it on every frame. The lock covers only the
// list of names, not the logging.
void ReportUnlisted(ProgramCacheEntry& entry, const char* name) {
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        if (std::find(entry.reported.begin(), entry.reported.end(), name) != entry.reported.end())
            return;
        entry.reported.emplace_back(name);
    }
    LogProgram("Not in the pass's table: ", entry, name);
}

// A queued entry has no GL object yet; any other must still have its program.
bool Usable(const ProgramCacheEntry& entry) {
    // A failed entry is not shared, so a new Request for the same sources builds again.
    // glIsProgram asks the current context, so the answer only means something for entries of that
    // context.
    return entry.state != ProgramState::Failed && (entry.queued || glIsProgram(entry.program));
}

// Visits the live, building and queued programs of the context, oldest first, under the lock.
void EachLive(GLContextId context, const std::function<void(const ProgramCacheEntry&)>& visit) {
    // The visitor runs with the lock held and must not call back into anything that takes it: the
    // mutex is not recursive.
    std::lock_guard<std::mutex> guard(cacheLock());
    for (const auto& entry : entries())
        if (entry->context == context && Usable(*entry))
            visit(*entry);
}

// Starts the queued build; only the thread the entry's context is current on gets here.
void StartQueued(ProgramCacheEntry& entry) {
    // The sources are taken out under the lock, as StartNext reads `queued` there, and compiled
    // after it is let go. A second call finds null and does nothing.
    std::unique_ptr<ProgramSources> sources;
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        sources = std::move(entry.queued);
    }
    if (sources)
        StartBuild(*sources, &entry);
}

// An attached shader outlives glDeleteShader until it is detached or its program goes, so it is
// detached first.
void DeleteShaders(ProgramCacheEntry& entry) {
    for (const auto& stage : entry.shaders) {
        if (entry.program && glIsProgram(entry.program))
            glDetachShader(entry.program, stage.shader);
        glDeleteShader(stage.shader);
    }
    entry.shaders.clear();
}
} // namespace

bool ShaderSource::empty() const {
    for (const ShaderPart& part : parts)
        if (!part.text.empty())
            return false;
    return true;
}

std::string ShaderSource::Text() const {
    std::string text;
    // Part i is numbered from i * kPartLines + 1, so a line number alone tells its part. Part 0
    // gets no directive, which leaves a #version at its start first. Each part before another must
    // end in a newline, as #line has to begin a line.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += "#line " + std::to_string(i * kPartLines + 1) + " " + std::to_string(i) + "\n";
        text += parts[i].text;
    }
    return text;
}

std::string ShaderSource::NameLines(const std::string& log) const {
    std::string named;
    size_t start = 0;
    while (start < log.size()) {
        size_t next = log.find('\n', start);
        next = next == std::string::npos ? log.size() : next + 1;
        std::string line = log.substr(start, next - start);
        // Where the source number would begin: 0 without a prefix, 7 after "ERROR: ", 9 after
        // "WARNING: ".
        size_t at = 0;
        for (const char* prefix : {"ERROR: ", "WARNING: "})
            if (line.compare(0, std::strlen(prefix), prefix) == 0)
                at = std::strlen(prefix);
        const auto digitsFrom = [&](size_t from) {
            size_t to = from;
            while (to < line.size() && std::isdigit(static_cast<unsigned char>(line[to])))
                ++to;
            return to;
        };
        const size_t source = digitsFrom(at);
        const size_t number = source + 1;
        // In "ERROR: 0:12: x", source is 8, number 9 and end 11, so "0:12" is replaced. When the
        // colon or the digits are missing, end equals number and the line stays as it is.
        const size_t end = source > at && source < line.size() && line[source] == ':'
                               ? digitsFrom(number)
                               : number;
        if (end > number) {
            const unsigned long driverLine = std::stoul(line.substr(number, end - number));
            const size_t part = driverLine / kPartLines;
            if (part < parts.size())
                line.replace(at, end - at,
                             parts[part].name + ":" + std::to_string(driverLine % kPartLines));
        }
        named += line;
        start = next;
    }
    return named;
}

ShaderSource operator+(const std::string& text, const ShaderSource& source) {
    ShaderSource joined = source;
    if (joined.parts.empty())
        joined.parts.push_back({"source", std::string()});
    // The text joins the first part instead of becoming a part, so the other parts keep their
    // numbers; the first part's lines move down by those added.
    joined.parts.front().text.insert(0, text);
    return joined;
}

// Neither the label nor the table is in the key: Request compares the table apart, and a shared
// entry keeps the label of whoever asked first.
std::string ProgramSources::Key() const {
    std::string key = vertex.Text();
    key += kKeySeparator;
    key += geometry.Text();
    key += kKeySeparator;
    key += fragment.Text();
    key += kKeySeparator;
    for (const std::string& varying : feedbackVaryings) {
        key += varying;
        key += kVaryingTerminator;
    }
    return key;
}

// Each call counts one use, which the caller gives back with Release. The entry returned may still
// be queued or building.
ProgramCacheEntry* ProgramCache::Request(GLContextId context, const ProgramSources& sources) {
    std::string key = sources.Key();
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        for (auto& entry : entries()) {
            if (entry->context != context || entry->table != sources.table || entry->key != key ||
                !Usable(*entry))
                continue;
            ++entry->useCount;
            return entry.get();
        }
    }
    auto entry = std::make_unique<ProgramCacheEntry>(
        ProgramCacheEntry{context,
                          std::move(key),
                          sources.label,
                          sources.table,
                          0,
                          {},
                          std::make_unique<ProgramSources>(sources),
                          false,
                          ProgramState::Building,
                          1,
                          {},
                          {}});
    ++builds;
    // Taken before the move below, which leaves `entry` null.
    ProgramCacheEntry* requested = entry.get();
    std::lock_guard<std::mutex> guard(cacheLock());
    entries().push_back(std::move(entry));
    return requested;
}

// Picks the oldest build a frame has asked for, else the oldest queued one. With A, B and C queued
// and B and C asked for, B replaces A and C does not replace B. False when nothing is queued.
bool ProgramCache::StartNext(GLContextId context) {
    ProgramCacheEntry* next = nullptr;
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        for (const auto& entry : entries())
            if (entry->context == context && entry->queued &&
                (!next || (entry->asked && !next->asked)))
                next = entry.get();
    }
    if (!next)
        return false;
    // Called after the lock is let go, because Start takes it again.
    Start(next);
    return true;
}

void ProgramCache::Start(ProgramCacheEntry* entry) {
    if (entry->state != ProgramState::Building || !entry->queued)
        return;
    StartQueued(*entry);
    // Without background builds the driver builds on the first read: read it now, so that no
    // frame's read waits for it.
    if (!BuildsInBackground())
        Poll(entry, true);
}

// Ready and Failed are final. With `wait` the call starts a queued build and returns its result;
// without it, it gives Building until the driver reports completion.
ProgramState ProgramCache::Poll(ProgramCacheEntry* entry, bool wait) {
    if (entry->state != ProgramState::Building)
        return entry->state;
    // A poll that does not wait must not pay for compiling either: it only moves the entry ahead
    // for StartNext.
    if (!wait && entry->queued) {
        std::lock_guard<std::mutex> guard(cacheLock());
        entry->asked = true;
        return ProgramState::Building;
    }
    StartQueued(*entry);
    const bool complete = BuildComplete(*entry);
    if (!complete && !wait)
        return ProgramState::Building;
    if (!complete)
        ++blockingBuilds;
    const bool succeeded = BuildSucceeded(*entry);
    // The logs have been read by now, and a linked program runs without its shader objects.
    DeleteShaders(*entry);
    if (succeeded) {
        ResolveTable(*entry);
    } else {
        glDeleteProgram(entry->program);
        // Keeps Release from deleting a name that GL may since have given to another program.
        entry->program = 0;
    }
    // The state changes last, once the locations are filled, and under the lock because other
    // threads' searches read it.
    std::lock_guard<std::mutex> guard(cacheLock());
    entry->state = succeeded ? ProgramState::Ready : ProgramState::Failed;
    return entry->state;
}

GLuint ProgramCache::Program(const ProgramCacheEntry* entry) {
    return entry->state == ProgramState::Ready ? entry->program : 0;
}

// The index counts within `uniforms`, so it only fits the very table the entry was built with;
// another table is reported and gives -1. The entry must have been requested with a table. Before
// the build is Ready no locations exist, which also gives -1.
GLint ProgramCache::UniformLocation(ProgramCacheEntry* entry, const ProgramUniforms* uniforms,
                                    size_t index) {
    if (entry->table->uniforms == uniforms)
        return index < entry->locations.size() ? entry->locations[index] : -1;
    ReportUnlisted(*entry, uniforms->uniforms[index].name);
    return -1;
}

int ProgramCache::SamplerUnit(ProgramCacheEntry* entry, const Sampler& sampler) {
    // The unit is fixed by the table, so this needs no finished build, only an entry with a table.
    if (entry->table->inputs == sampler.owner)
        return static_cast<int>(sampler.unit);
    ReportUnlisted(*entry, sampler.name);
    return -1;
}

// After the last use the entry is freed and the caller's pointer is dead.
void ProgramCache::Release(ProgramCacheEntry* entry) {
    std::unique_ptr<ProgramCacheEntry> leaving;
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        if (--entry->useCount > 0)
            return;
        auto& list = entries();
        auto found = std::find_if(list.begin(), list.end(),
                                  [entry](const auto& e) { return e.get() == entry; });
        // Moved out of the list so that the GL calls below run without the lock; the entry's
        // memory goes on every return from here.
        leaving = std::move(*found);
        list.erase(found);
    }
    // On another context the same names would mean that context's objects, so they are left alone.
    if (ForgetGLNames::Active() || CurrentGLContextId() != leaving->context)
        return;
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
        // A queued program is listed with the name 0.
        labels.push_back({entry.label, entry.table, entry.program});
    });
    return labels;
}

// When false, Start reads the result at once and Poll cannot learn of completion without waiting.
bool ProgramCache::BuildsInBackground() {
    if (!GLEW_KHR_parallel_shader_compile && !GLEW_ARB_parallel_shader_compile)
        return false;
    // The host may have asked for no compiler threads; then every build is synchronous.
    GLint threads = 0;
    // Both extensions use the same value for this query.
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
