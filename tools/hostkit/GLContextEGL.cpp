/*
 * Makes a headless OpenGL context through EGL, with no window and no surface. Create opens a
 * display, selects desktop OpenGL, creates the context, makes it current and only then loads the
 * GL entry points, which need a current context. Any step that fails ends in null.
 */
#include "GLContext.h"

#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace hostkit {

namespace {

// The surfaceless platform comes first. The default display is the fallback both when the
// extension function is absent and when it returns no display. The result can still be
// EGL_NO_DISPLAY, which Create checks.
EGLDisplay surfacelessDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

class EGLGLContext : public GLContext {
public:
    EGLGLContext(EGLDisplay display, EGLContext context) : display(display), context(context) {}
    ~EGLGLContext() override {
        // EGL puts off destroying a context while it is current, so it is released first; another
        // current context is left alone.
        if (eglGetCurrentContext() == context)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }
    bool MakeCurrent() override {
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
    }
    bool ReleaseCurrent() override {
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    }
    void* Handle() const override { return context; }

private:
    EGLDisplay display;
    EGLContext context;
};

} // namespace

std::unique_ptr<GLContext> GLContext::Create(std::string* error, GLProfile profile) {
    EGLDisplay display = surfacelessDisplay();
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        *error = "no EGL display";
        return nullptr;
    }
    // EGL's default API is OpenGL ES, so this has to come before the context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = "EGL cannot bind the OpenGL API";
        return nullptr;
    }
    const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION,
                           4,
                           EGL_CONTEXT_MINOR_VERSION,
                           1,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK,
                           EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                           EGL_NONE};
    // No version asked: the driver answers with its highest compatibility version.
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    const bool isCore = profile == GLProfile::Core;
    EGLContext context =
        eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, isCore ? core : compatibility);
    if (context == EGL_NO_CONTEXT) {
        *error = isCore ? "EGL cannot create an OpenGL 4.1 core context"
                        : "EGL cannot create an OpenGL compatibility-profile context";
        return nullptr;
    }
    // From here on the object owns the context, and the early returns below destroy it.
    auto created = std::make_unique<EGLGLContext>(display, context);
    if (!created->MakeCurrent()) {
        *error = "EGL cannot make the context current";
        return nullptr;
    }
    if (!LoadHostGL(error))
        return nullptr;
    return created;
}

} // namespace hostkit
