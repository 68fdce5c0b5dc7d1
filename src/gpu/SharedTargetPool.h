#pragma once
// Targets shared by reference count between the instances on one GL context, one per size and
// pool slot. A pooled target's contents live only within one frame call of the instance that
// drew them: only a target that every frame writes before it reads it may come from here.
// Safe for threads that each render on a context of their own.
#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/GLContextIdentity.h"

#include <cstddef>

namespace fx {

// Every pooled target, named once. Each user takes a slot of its own, so two targets that a
// frame may hold at the same time never come out as one entry; the same user in two instances
// shares it. pool::SlotFormat gives each slot's format.
enum class PoolSlot {
    Mask,                 // the mask pass and the vertical blur
    Blur,                 // the horizontal blur
    Displacement,         // the spring displacement the main pass filters
    Derivatives,          // the physics derivatives pass, attachment 0
    Neighbours,           // the physics derivatives pass, attachment 1
    StabilisationChanges, // the pixels the input stabilisation changed, for the reveal trail
    RenderScale,          // the main pass below full scale, before the blit
    DebrisCapture,        // the main pass while debris is active
};

struct PoolEntry {
    ffglex::GLContextId context = 0;
    int width = 0;
    int height = 0;
    PoolSlot slot = PoolSlot::Mask;
    int referenceCount = 0;
    ffglex::FFGLFBO target;
};

// One instance's hold on a pool entry, or nothing. Only pool::Release lets go of it; it cannot
// be copied, so no hold is counted twice or lost. Moving assigns by exchange: the moved-from
// handle keeps what the other held, for its owner to release.
struct PoolHandle {
    PoolEntry* entry = nullptr;

    PoolHandle() = default;
    PoolHandle(const PoolHandle&) = delete;
    PoolHandle& operator=(const PoolHandle&) = delete;
    PoolHandle(PoolHandle&& other) noexcept : entry(other.entry) { other.entry = nullptr; }
    PoolHandle& operator=(PoolHandle&& other) noexcept {
        PoolEntry* held = entry;
        entry = other.entry;
        other.entry = held;
        return *this;
    }

    const ffglex::FFGLFBO* Target() const { return entry ? &entry->target : nullptr; }
    // The target, or an empty record when nothing is held.
    const ffglex::FFGLFBO& Get() const {
        static const ffglex::FFGLFBO kNone;
        return entry ? entry->target : kNone;
    }
};

namespace pool {

// The internal format of the slot's targets.
GLenum SlotFormat(PoolSlot slot);

// Makes the handle hold a live entry of this size and slot on the current context, sharing one
// when it exists; false (and an empty handle) when no target can be created.
bool Acquire(PoolHandle& handle, int width, int height, PoolSlot slot);
// Lets go of the handle's entry; the last holder frees it.
void Release(PoolHandle& handle);
// Entries in the pool, for diagnostics and tests.
std::size_t EntryCount();

} // namespace pool
} // namespace fx
