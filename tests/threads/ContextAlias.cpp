/*
 * Replaces eglGetCurrentContext for the process, so that one chosen context can be reported under
 * another address.
 */
#include "ContextAlias.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<void*> s_context{nullptr};
std::atomic<void*> s_address{nullptr};
} // namespace

namespace context_alias {

void Set(void* context, void* address) {
    // The address goes in first, so a thread that sees a newly set context finds its address
    // ready.
    s_address.store(address);
    s_context.store(context);
}

void Clear() {
    s_context.store(nullptr);
    s_address.store(nullptr);
}

} // namespace context_alias

extern "C" __attribute__((visibility("default"))) EGLContext EGLAPIENTRY
eglGetCurrentContext(void) {
    using Fn = EGLContext(EGLAPIENTRY*)(void);
    // RTLD_NEXT skips this definition; calling by name would recurse.
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "eglGetCurrentContext"));
    const EGLContext current = real();
    void* aliased = s_context.load();
    return aliased && current == aliased ? static_cast<EGLContext>(s_address.load()) : current;
}
