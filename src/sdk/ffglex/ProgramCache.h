#pragma once
// The process-wide cache of linked programs. Identical sources on one GL context share one
// program, counted by use; the lock is held only while searching, appending or removing.
//
// A program can be requested without waiting for it: where the driver builds in the background
// (GL_KHR_parallel_shader_compile, with compiler threads allowed) the request returns at once
// and Poll tells when the program is ready; elsewhere the request builds it in full.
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
    // Adopts the live or still-building program of (context, sources) and raises its use count,
    // or starts building one with use count 1. Never waits for a background build; without
    // background builds, builds in full.
    static ProgramCacheEntry* Request(GLContextId context, const ProgramSources& sources);
    // Building until the driver reports the build complete, then Ready or Failed (the failure
    // logged once, naming the program and the stage, or the link, with the parts' names and lines).
    // With wait, finishes the build first. On Ready the table is resolved: its samplers point at
    // their units, and each member the program lacks, or declares with another type, and the
    // table does not call optional, is logged once.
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
    // The keys of the live and building programs on context, oldest first, for checks of what
    // was compiled.
    static std::vector<std::string> Keys(GLContextId context);
    // The labels and tables of the same programs, for checks of the passes' index.
    static std::vector<ProgramLabel> Labels(GLContextId context);

    // True when builds on the current context run in the driver's background threads.
    static bool BuildsInBackground();
    // Builds started in this process; a request that adopts a cached program starts none.
    static int Builds();
    // Builds whose result was read before the driver reported them complete, in this process:
    // each such read held its caller for the rest of the build.
    static int BlockingBuilds();
};

} // namespace ffglex
