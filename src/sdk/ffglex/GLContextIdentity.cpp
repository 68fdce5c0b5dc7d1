#include "sdk/ffglex/GLContextIdentity.h"

#include "platform/Platform.h"
#include "sdk/GLLoader.h"
#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/GL.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <random>
#include <vector>

namespace ffglex {

namespace {
// The last four of the 16 attributes every GL 4.1 context has; the module draws with 0 and 1.
const GLuint kFirstMarkerAttribute = 12;
using Token = std::array<GLuint, 4>;

struct KnownContext {
    void* handle;
    GLContextId id;
    GLuint marker;
    Token token;
};

// Guards the list; the markers are made and read outside it, by the thread whose context is
// current, which no other thread can have current at the same time.
std::mutex& knownLock() {
    static std::mutex lock;
    return lock;
}

std::vector<KnownContext>& known() {
    static std::vector<KnownContext> list;
    return list;
}

GLContextId s_nextId = 1;

// The caller holds knownLock(). Divisors are read back as signed integers: 31 bits each.
Token NewToken() {
    static std::mt19937_64 random{std::random_device{}() ^
                                  static_cast<uint64_t>(platform::monotonicNanoseconds())};
    Token token;
    for (GLuint& part : token)
        part = static_cast<GLuint>(random() & 0x7fffffffu);
    return token;
}

GLuint MakeMarker(const Token& token) {
    GLint previous = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
    GLuint marker = 0;
    glGenVertexArrays(1, &marker);
    glBindVertexArray(marker);
    for (size_t i = 0; i < token.size(); ++i)
        glVertexAttribDivisor(kFirstMarkerAttribute + static_cast<GLuint>(i), token[i]);
    glBindVertexArray(static_cast<GLuint>(previous));
    return marker;
}

bool MarkerAnswers(const KnownContext& context) {
    if (!glIsVertexArray(context.marker))
        return false;
    GLint previous = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
    glBindVertexArray(context.marker);
    bool same = true;
    for (size_t i = 0; i < context.token.size(); ++i) {
        GLint divisor = 0;
        glGetVertexAttribiv(kFirstMarkerAttribute + static_cast<GLuint>(i),
                            GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        same = same && static_cast<GLuint>(divisor) == context.token[i];
    }
    glBindVertexArray(static_cast<GLuint>(previous));
    return same;
}

// The caller holds knownLock().
std::vector<KnownContext>::iterator FindHandle(void* handle) {
    return std::find_if(known().begin(), known().end(),
                        [handle](const KnownContext& k) { return k.handle == handle; });
}
} // namespace

GLContextId CurrentGLContextId() {
    void* handle = platform::currentGLContext();
    // The marker is made and read through the loaded entry points, which a statically linked
    // loader (the Windows DLL) has only once it has run; a call may come before the first
    // instantiation.
    if (!handle || !ffgl::LoadGLEntryPointsOnce())
        return 0;
    KnownContext seen{};
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(knownLock());
        auto it = FindHandle(handle);
        if (it != known().end()) {
            seen = *it;
            found = true;
        }
    }
    if (found && MarkerAnswers(seen))
        return seen.id;
    // The context that had this address is gone; its marker went with it.
    if (found)
        FFGLLog("GL context: a new context at the address of one that is gone; what the module "
                "made on the old one is forgotten");
    Token token;
    {
        std::lock_guard<std::mutex> guard(knownLock());
        token = NewToken();
    }
    const GLuint marker = MakeMarker(token);
    std::lock_guard<std::mutex> guard(knownLock());
    auto it = FindHandle(handle);
    if (it != known().end())
        known().erase(it);
    known().push_back({handle, s_nextId++, marker, token});
    return known().back().id;
}

GLContextId KnownGLContextId() {
    void* handle = platform::currentGLContext();
    if (!handle)
        return 0;
    std::lock_guard<std::mutex> guard(knownLock());
    auto it = FindHandle(handle);
    return it == known().end() ? 0 : it->id;
}

bool GLContextGone(GLContextId id) {
    std::lock_guard<std::mutex> guard(knownLock());
    return std::none_of(known().begin(), known().end(),
                        [id](const KnownContext& k) { return k.id == id; });
}

void RetireCurrentGLContext() {
    void* handle = platform::currentGLContext();
    if (!handle)
        return;
    KnownContext leaving{};
    {
        std::lock_guard<std::mutex> guard(knownLock());
        auto it = FindHandle(handle);
        if (it == known().end())
            return;
        leaving = *it;
        known().erase(it);
    }
    if (MarkerAnswers(leaving))
        glDeleteVertexArrays(1, &leaving.marker);
}

} // namespace ffglex
