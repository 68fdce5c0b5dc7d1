#pragma once
// The process-wide cache of linked programs. Identical sources on one GL context share one
// program, counted by use; the lock is held only while searching, appending or removing.
//
// A program is requested without building it: the request joins a queue, and the build starts
// when a caller waits for it (Poll with wait) or when StartNext takes it, one a frame, after the
// frame's drawing. So a GL initialisation that requests many programs and waits only for those
// its first frame cannot do without spreads the rest over the frames that follow. A started
// build runs in the driver's background where it has one (GL_KHR_parallel_shader_compile, with
// compiler threads allowed) and Poll tells when the program is ready; elsewhere StartNext
// builds it in full.
#include "sdk/ffglex/GL.h"
#include "sdk/ffglex/GLContextIdentity.h"
#include "sdk/ffglex/ProgramTable.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ffglex {

struct ProgramCacheEntry;

// One named piece of a stage's text: a prelude or header, a library, the effect, a wrapper main
// or a pass's body.
struct ShaderPart {
    std::string name;
    std::string text;
};

// A stage's text as its parts. The cache joins them with a `#line` marker ahead of part n (from 1)
// that starts its lines at n * kPartLines + 1, and writes a driver's "source:line" back in
// messages as "name:line" within the part. The part is told by the line, not the source number,
// which Mesa reports as 0 whatever the marker says. A plain text is one part named "source".
struct ShaderSource {
    static constexpr unsigned long kPartLines = 100000;

    std::vector<ShaderPart> parts;

    ShaderSource() = default;
    ShaderSource(std::vector<ShaderPart> namedParts) : parts(std::move(namedParts)) {}
    ShaderSource(std::string text) : parts{{"source", std::move(text)}} {}
    ShaderSource(const char* text) : ShaderSource(std::string(text)) {}

    bool empty() const;
    // The parts joined, with their markers: what the driver compiles.
    std::string Text() const;
    // The driver's message with each line's "n:line" (Mesa "0:12(5): error", the reference front
    // end's "ERROR: 0:12:") written as the part's "name:line".
    std::string NameLines(const std::string& log) const;
    bool operator==(const ShaderSource& other) const { return Text() == other.Text(); }
};

// The source with text put in front of its first part, e.g. a header and declarations.
ShaderSource operator+(const std::string& text, const ShaderSource& source);

struct ProgramSources {
    ShaderSource vertex;
    ShaderSource geometry; // optional
    ShaderSource fragment; // optional with feedback varyings
    std::vector<std::string> feedbackVaryings;
    // The pass and its variant, in every message about the program.
    std::string label;
    // What the pass reads of the program; programs of one text share only with the same table.
    const ProgramTable* table = nullptr;

    // Vertex source, byte 1, geometry source, byte 1, fragment source, byte 1, then each
    // feedback varying followed by byte 2.
    std::string Key() const;
};

enum class ProgramState { Building, Ready, Failed };

struct ProgramLabel {
    std::string label;
    const ProgramTable* table; // null for a program set by name
    GLuint program;
};

class ProgramCache {
public:
    // Adopts the live, building or queued program of (context, sources) and raises its use count,
    // or queues a build of one with use count 1. Makes no GL call for a new build.
    static ProgramCacheEntry* Request(GLContextId context, const ProgramSources& sources);
    // Starts one queued build of the context: the oldest a Poll has asked for, else the oldest.
    // Without background builds it is read at once, so the build is done when this returns.
    // False when nothing was queued.
    static bool StartNext(GLContextId context);
    // Starts the entry's build now if it is queued, as StartNext would.
    static void Start(ProgramCacheEntry* entry);
    // Building while queued or until the driver reports the build complete, then Ready or Failed
    // (the failure logged once, naming the program and the stage, or the link, with the parts'
    // names and lines). With wait, starts a queued build and finishes it first. On Ready the
    // table is resolved: its samplers point at their units, and each member the program lacks,
    // or declares with another type, and the table does not call optional, is logged once.
    static ProgramState Poll(ProgramCacheEntry* entry, bool wait);
    // The linked program; 0 unless Poll has answered Ready.
    static GLuint Program(const ProgramCacheEntry* entry);
    // The location of uniform `index` of `uniforms`, kept since linking; -1 where the program
    // lacks it. Uniforms of another table than the entry's are logged once per program and give
    // -1. No name is searched.
    static GLint UniformLocation(ProgramCacheEntry* entry, const ProgramUniforms* uniforms,
                                 size_t index);
    // The sampler's unit; a sampler of another table than the entry's is logged once per program
    // and gives -1.
    static int SamplerUnit(ProgramCacheEntry* entry, const Sampler& sampler);
    // Lowers the use count; at 0 the entry leaves the cache and its GL objects are deleted when
    // the context that made them is current, forgotten when it is gone.
    static void Release(ProgramCacheEntry* entry);
    // The keys of the live, building and queued programs on context, oldest first, for checks of
    // what was compiled.
    static std::vector<std::string> Keys(GLContextId context);
    // The labels and tables of the same programs, for checks of the passes' index; a queued one's
    // program is 0.
    static std::vector<ProgramLabel> Labels(GLContextId context);

    // True when builds on the current context run in the driver's background threads.
    static bool BuildsInBackground();
    // Builds requested in this process; a request that adopts a cached program asks for none.
    static int Builds();
    // Builds whose result was read before the driver reported them complete, in this process:
    // each such read held its caller for the rest of the build.
    static int BlockingBuilds();
};

} // namespace ffglex
