#pragma once
// The process-wide cache of linked programs. Identical sources on one GL context share one
// program, counted by use; the lock is held only while searching, appending or removing.
#include "sdk/ffglex/GL.h"

#include <string>
#include <vector>

namespace ffglex {

struct ProgramCacheEntry;

class ProgramCache {
public:
    // Adopts a live program for (context, key) and raises its use count; null when none.
    static ProgramCacheEntry* Acquire(void* context, const std::string& key, GLuint* program);
    // Appends a freshly linked program with use count 1.
    static ProgramCacheEntry* Insert(void* context, const std::string& key, GLuint program);
    // Lowers the use count; at 0 the entry leaves the cache and its program is deleted.
    static void Release(ProgramCacheEntry* entry);
    // The keys of the live programs on context, oldest first, for checks of what was compiled.
    // A key is FFGLShader's: vertex source, byte 1, geometry source, byte 1, fragment source,
    // byte 1, then each feedback varying followed by byte 2.
    static std::vector<std::string> Keys(void* context);
};

} // namespace ffglex
