#pragma once
// The process-wide cache of linked programs. Identical sources on one GL context share one
// program, counted by use; the lock is held only while searching, appending or removing.
//
// A program can be requested without waiting for it: where the driver builds in the background
// (GL_KHR_parallel_shader_compile, with compiler threads allowed) the request returns at once
// and Poll tells when the program is ready; elsewhere the request builds it in full.
#include "sdk/ffglex/GL.h"
#include "sdk/ffglex/GLContextIdentity.h"

#include <string>
#include <vector>

namespace ffglex {

struct ProgramCacheEntry;

struct ProgramSources {
    std::string vertex;
    std::string geometry; // optional
    std::string fragment; // optional with feedback varyings
    std::vector<std::string> feedbackVaryings;

    // Vertex source, byte 1, geometry source, byte 1, fragment source, byte 1, then each
    // feedback varying followed by byte 2.
    std::string Key() const;
};

enum class ProgramState { Building, Ready, Failed };

class ProgramCache {
public:
    // Adopts the live or still-building program of (context, sources) and raises its use count,
    // or starts building one with use count 1. Never waits for a background build; without
    // background builds, builds in full.
    static ProgramCacheEntry* Request(GLContextId context, const ProgramSources& sources);
    // Building until the driver reports the build complete, then Ready or Failed (the failure
    // logged once, naming the stage). With wait, finishes the build first.
    static ProgramState Poll(ProgramCacheEntry* entry, bool wait);
    // The linked program; 0 unless Poll has answered Ready.
    static GLuint Program(const ProgramCacheEntry* entry);
    // Lowers the use count; at 0 the entry leaves the cache and its GL objects are deleted when
    // the context that made them is current, forgotten when it is gone.
    static void Release(ProgramCacheEntry* entry);
    // The keys of the live and building programs on context, oldest first, for checks of what
    // was compiled.
    static std::vector<std::string> Keys(GLContextId context);

    // True when builds on the current context run in the driver's background threads.
    static bool BuildsInBackground();
    // Builds started in this process; a request that adopts a cached program starts none.
    static int Builds();
    // Builds whose result was read before the driver reported them complete, in this process:
    // each such read held its caller for the rest of the build.
    static int BlockingBuilds();
};

} // namespace ffglex
