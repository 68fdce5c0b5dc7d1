#pragma once
// A headless OpenGL context: surfaceless EGL on Linux, a hidden window's WGL context on
// Windows. Made current on creation.
#include <memory>
#include <string>

namespace hostkit {

// Core: a 4.1 core profile. Compatibility: what a host that asks for no profile gets, the
// driver's highest compatibility-profile version (a plain wglCreateContext on Windows).
enum class GLProfile { Core, Compatibility };

class GLContext {
public:
    // Null with a reason in *error when no such context can be made.
    static std::unique_ptr<GLContext> Create(std::string* error,
                                             GLProfile profile = GLProfile::Core);
    virtual ~GLContext() = default;
    virtual bool MakeCurrent() = 0;
    // Leaves this thread with no current context.
    virtual bool ReleaseCurrent() = 0;
    // The platform's handle of this context, as the module's context key sees it.
    virtual void* Handle() const = 0;
};

// Loads the host's own GL entry points (once); the context must be current.
bool LoadHostGL(std::string* error);

} // namespace hostkit
