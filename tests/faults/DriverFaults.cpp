/*
 * Wraps a few GL entry points so that a test can count calls, fail a chosen one and hide finished
 * builds. Lookups through the exported glXGetProcAddressARB receive the wrappers, while
 * glGenTextures and glTexImage2D are replaced by symbol name. Each wrapper updates shared state
 * and, a struck allocation aside, passes the call on to the driver. Reset starts a measurement and
 * drops any hold, so HoldBuilds has to come after it.
 */
#include "DriverFaults.h"

#include "hostile/LiveGLObjects.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <string>

namespace faults {

namespace {
Created s_created;
Fault s_fault = Fault::None;
int s_armedAt = 0;
bool s_struck = false;
std::string s_heldPrefix;
bool s_holding = false;
// Reset leaves this map alone, so a program labelled before a Reset is still recognised after it.
std::map<GLuint, std::string> s_programLabels;

bool held(GLuint program) {
    const auto found = s_programLabels.find(program);
    // Searching backwards from position 0 can match only at the start of the label. An empty
    // prefix would match every label, so it is ruled out first.
    return !s_heldPrefix.empty() && found != s_programLabels.end() &&
           found->second.rfind(s_heldPrefix, 0) == 0;
}

template <typename Fn> Fn next(const char* name) {
    // RTLD_NEXT skips this program's own exports of the same name; without it a wrapper would find
    // and call itself.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using GetProc = void (*(*)(const GLubyte*))();
GetProc driverGetProc() {
    static const GetProc real = next<GetProc>("glXGetProcAddressARB");
    return real;
}
template <typename Fn> Fn driverEntry(const char* name) {
    // Asks the driver's lookup, not the exported one, which would hand back the wrapper and
    // recurse without end.
    return reinterpret_cast<Fn>(driverGetProc()(reinterpret_cast<const GLubyte*>(name)));
}

// True when this call of the armed kind is the one to fail.
bool strikes(Fault kind, int count) {
    // Equality makes the fault strike once: after Reset(Fault::Allocation, 2), call 1 passes, call
    // 2 fails and call 3 passes.
    if (s_fault != kind || count != s_armedAt)
        return false;
    s_struck = true;
    return true;
}

GLenum GLAPIENTRY checkFramebufferStatus(GLenum target) {
    static const auto real =
        driverEntry<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
    const GLenum status = real(target);
    // The increment is evaluated before the call, so checks are counted even when no fault is
    // armed.
    return strikes(Fault::Completeness, ++s_created.completenessChecks)
               ? GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT
               : status;
}

void GLAPIENTRY genFramebuffers(GLsizei n, GLuint* names) {
    static const auto real = driverEntry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    s_created.framebuffers += n;
    real(n, names);
}

void GLAPIENTRY compileShader(GLuint shader) {
    static const auto real = driverEntry<PFNGLCOMPILESHADERPROC>("glCompileShader");
    ++s_created.shaderCompiles;
    real(shader);
}

void GLAPIENTRY objectLabel(GLenum identifier, GLuint name, GLsizei length, const GLchar* label) {
    static const auto real = driverEntry<PFNGLOBJECTLABELPROC>("glObjectLabel");
    // A negative length marks a null-terminated label; otherwise exactly that many characters are
    // taken.
    if (identifier == GL_PROGRAM)
        s_programLabels[name] = length < 0 ? std::string(label) : std::string(label, length);
    real(identifier, name, length, label);
}

void GLAPIENTRY getProgramiv(GLuint program, GLenum name, GLint* value) {
    static const auto real = driverEntry<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
    real(program, name, value);
    // Only the completion answer is replaced, after the driver has given its own; other queries,
    // such as link status, stay as reported.
    if (name == GL_COMPLETION_STATUS_KHR && s_holding && held(program))
        *value = GL_FALSE;
}

void GLAPIENTRY useProgram(GLuint program) {
    static const auto real = driverEntry<PFNGLUSEPROGRAMPROC>("glUseProgram");
    s_created.heldProgramUses += held(program) ? 1 : 0;
    real(program);
}

void GLAPIENTRY linkProgram(GLuint program) {
    static const auto real = driverEntry<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    ++s_created.programLinks;
    real(program);
}
} // namespace

void Reset(Fault fault, int n) {
    s_created = {};
    s_fault = fault;
    s_armedAt = n;
    s_struck = false;
    s_holding = false;
    s_heldPrefix.clear();
}

const Created& Counts() {
    return s_created;
}

bool Struck() {
    return s_struck;
}

void HoldBuilds(const char* labelPrefix) {
    // Releasing the hold keeps the prefix, so held() still matches and useProgram goes on counting
    // those programs.
    s_holding = labelPrefix != nullptr;
    if (labelPrefix)
        s_heldPrefix = labelPrefix;
}

} // namespace faults

extern "C" {

__attribute__((visibility("default"))) void (*glXGetProcAddressARB(const GLubyte* name))() {
    using Entry = void (*)();
    const char* text = reinterpret_cast<const char*>(name);
    if (std::strcmp(text, "glCheckFramebufferStatus") == 0)
        return reinterpret_cast<Entry>(&faults::checkFramebufferStatus);
    if (std::strcmp(text, "glGenFramebuffers") == 0)
        return reinterpret_cast<Entry>(&faults::genFramebuffers);
    if (std::strcmp(text, "glCompileShader") == 0)
        return reinterpret_cast<Entry>(&faults::compileShader);
    if (std::strcmp(text, "glLinkProgram") == 0)
        return reinterpret_cast<Entry>(&faults::linkProgram);
    if (std::strcmp(text, "glObjectLabel") == 0)
        return reinterpret_cast<Entry>(&faults::objectLabel);
    if (std::strcmp(text, "glGetProgramiv") == 0)
        return reinterpret_cast<Entry>(&faults::getProgramiv);
    if (std::strcmp(text, "glUseProgram") == 0)
        return reinterpret_cast<Entry>(&faults::useProgram);
    return faults::driverGetProc()(name);
}

__attribute__((visibility("default"))) void glGenTextures(GLsizei n, GLuint* names) {
    static const auto real = faults::next<void (*)(GLsizei, GLuint*)>("glGenTextures");
    faults::s_created.textures += n;
    real(n, names);
}

// A failed allocation leaves level 0 without an image, as a driver out of memory does.
__attribute__((visibility("default"))) void
glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
             GLint border, GLenum format, GLenum type, const void* pixels) {
    static const auto real = faults::next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint,
                                                   GLenum, GLenum, const void*)>("glTexImage2D");
    // Counted before the fault is decided, so a failed allocation's bytes are included. Widening
    // first keeps the product out of int range trouble: 65536 x 65536 alone exceeds 32 bits.
    faults::s_created.textureBytes +=
        static_cast<long long>(width) * height * hostile::BytesPerTexel(internalFormat);
    if (faults::strikes(faults::Fault::Allocation, ++faults::s_created.textureAllocations))
        return;
    real(target, level, internalFormat, width, height, border, format, type, pixels);
}
}
