#include "gpu/SharedTargetPool.h"

#include "sdk/ffglex/ForgetGLNames.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace fx {
namespace pool {

namespace {
// Guards the list and the reference counts. An entry's target is made and deleted outside it:
// only the thread whose context is current can use that context's entries, so no other thread
// waits on GL work.
std::mutex& poolLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<PoolEntry>>& entries() {
    static std::vector<std::unique_ptr<PoolEntry>> list;
    return list;
}

bool matches(const PoolEntry& e, ffglex::GLContextId context, int width, int height,
             PoolSlot slot) {
    return e.context == context && e.width == width && e.height == height && e.slot == slot &&
           e.target.Exists();
}
} // namespace

GLenum SlotFormat(PoolSlot slot) {
    switch (slot) {
    case PoolSlot::Mask:
    case PoolSlot::Blur:
        return GL_RGBA16F;
    case PoolSlot::Displacement:
        return GL_RG16F;
    case PoolSlot::Derivatives:
    case PoolSlot::Neighbours:
        return GL_RGBA32F;
    case PoolSlot::StabilisationChanges:
        return GL_R8;
    case PoolSlot::RenderScale:
    case PoolSlot::DebrisCapture:
        return GL_RGBA8;
    }
    return GL_RGBA8;
}

bool Acquire(PoolHandle& handle, int width, int height, PoolSlot slot) {
    const ffglex::GLContextId context = ffglex::CurrentGLContextId();
    if (handle.entry && matches(*handle.entry, context, width, height, slot))
        return true;
    Release(handle);
    {
        std::lock_guard<std::mutex> guard(poolLock());
        for (auto& entry : entries()) {
            if (matches(*entry, context, width, height, slot)) {
                ++entry->referenceCount;
                handle.entry = entry.get();
                return true;
            }
        }
    }
    auto created = std::make_unique<PoolEntry>();
    created->context = context;
    created->width = width;
    created->height = height;
    created->slot = slot;
    created->referenceCount = 1;
    if (!created->target.Create(width, height, SlotFormat(slot)))
        return false;
    handle.entry = created.get();
    std::lock_guard<std::mutex> guard(poolLock());
    entries().push_back(std::move(created));
    return true;
}

void Release(PoolHandle& handle) {
    PoolEntry* entry = handle.entry;
    if (!entry)
        return;
    handle.entry = nullptr;
    std::unique_ptr<PoolEntry> last;
    {
        std::lock_guard<std::mutex> guard(poolLock());
        if (--entry->referenceCount >= 1)
            return;
        auto& list = entries();
        auto found = std::find_if(list.begin(), list.end(),
                                  [entry](const auto& e) { return e.get() == entry; });
        if (found == list.end())
            return;
        last = std::move(*found);
        list.erase(found);
    }
    // Deleted only on the context that made it; the names of a context that is gone are
    // forgotten with the entry.
    if (!ffglex::ForgetGLNames::Active() && ffglex::CurrentGLContextId() == last->context)
        last->target.Release();
}

std::size_t EntryCount() {
    std::lock_guard<std::mutex> guard(poolLock());
    return entries().size();
}

} // namespace pool
} // namespace fx
