#pragma once
// Targets shared by reference count between the instances on one GL context, one per size and
// format. A pooled target's contents live only within one frame call of the instance that drew
// them: only a target that every frame writes before it reads it may come from here.
// Safe for threads that each render on a context of their own.
#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/GLContextIdentity.h"

#include <cstddef>

namespace fx {

struct PoolEntry {
    ffglex::GLContextId context = 0;
    int width = 0;
    int height = 0;
    GLenum internalFormat = GL_RGBA8;
    int slot = 0;
    int referenceCount = 0;
    ffglex::FFGLFBO target;
};

// One instance's hold on a pool entry, or nothing.
struct PoolHandle {
    PoolEntry* entry = nullptr;
    const ffglex::FFGLFBO* Target() const { return entry ? &entry->target : nullptr; }
    // The target, or an empty record when nothing is held.
    const ffglex::FFGLFBO& Get() const {
        static const ffglex::FFGLFBO kNone;
        return entry ? entry->target : kNone;
    }
};

namespace pool {

// Makes the handle hold a live entry of this size and format on the current context, sharing
// one when it exists; false (and an empty handle) when no target can be created. Targets of one
// size and format that a frame needs at the same time take different slots.
bool Acquire(PoolHandle& handle, int width, int height, GLenum internalFormat = GL_RGBA8,
             int slot = 0);
// Lets go of the handle's entry; the last holder frees it.
void Release(PoolHandle& handle);
// Entries in the pool, for diagnostics and tests.
std::size_t EntryCount();

} // namespace pool
} // namespace fx
