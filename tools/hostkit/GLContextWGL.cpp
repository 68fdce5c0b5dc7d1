/*
 * Makes an OpenGL context on Windows with the help of a window that stays hidden. Create registers
 * the window class, makes the window, gives its device context a pixel format, builds a legacy or
 * core context on it and loads the GL entry points last, while that context is current. The
 * WGLContext object holds the window, the device context and the GL context together and frees
 * them in its destructor.
 */
#include "GLContext.h"

#include <GL/glew.h>

#include <windows.h>

#include <GL/wglew.h>

namespace hostkit {

namespace {

const char kWindowClass[] = "ZythHostKitGL";

bool registerWindowClass() {
    WNDCLASSA windowClass{};
    // Each window keeps a device context of its own, so the one taken in Create can stay in use
    // for the object's whole life.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    // From the second context in a process on, the class is already there, which counts as
    // success.
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

class WGLContext : public GLContext {
public:
    WGLContext(HWND window, HDC dc) : window(window), dc(dc) {}
    ~WGLContext() override {
        // The context is still null when Create gave up before making one; the window and its
        // device context are released even then.
        if (context && wglGetCurrentContext() == context)
            wglMakeCurrent(nullptr, nullptr);
        if (context)
            wglDeleteContext(context);
        ReleaseDC(window, dc);
        DestroyWindow(window);
    }
    bool MakeCurrent() override { return wglMakeCurrent(dc, context) == TRUE; }
    bool ReleaseCurrent() override { return wglMakeCurrent(nullptr, nullptr) == TRUE; }
    void* Handle() const override { return context; }

    // A plain wglCreateContext context, as hosts that ask for no profile make: the driver's
    // compatibility profile. Made current.
    bool CreateLegacy(std::string* error) {
        context = wglCreateContext(dc);
        if (!context || !MakeCurrent()) {
            *error = "WGL cannot create a legacy context";
            return false;
        }
        return true;
    }

    // A legacy context first: wglCreateContextAttribsARB can only be looked up with a context
    // current, and only it makes a core profile.
    bool CreateCore(std::string* error) {
        if (!CreateLegacy(error))
            return false;
        // The handle leaves the member at once. If a step below fails, the member is null and the
        // destructor cannot delete the legacy context a second time.
        HGLRC legacy = context;
        context = nullptr;
        // Through the generic function pointer type, which GCC accepts from any other.
        auto createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
            reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
        const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                                  4,
                                  WGL_CONTEXT_MINOR_VERSION_ARB,
                                  1,
                                  WGL_CONTEXT_PROFILE_MASK_ARB,
                                  WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                                  0};
        if (createContextAttribs)
            context = createContextAttribs(dc, nullptr, attributes);
        // The legacy context goes before the result is checked, so success and failure both drop
        // it.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(legacy);
        if (!context) {
            *error = createContextAttribs ? "WGL cannot create an OpenGL 4.1 core context"
                                          : "WGL lacks wglCreateContextAttribsARB";
            return false;
        }
        if (!MakeCurrent()) {
            *error = "WGL cannot make the context current";
            return false;
        }
        return true;
    }

private:
    HWND window;
    HDC dc;
    HGLRC context = nullptr;
};

} // namespace

std::unique_ptr<GLContext> GLContext::Create(std::string* error, GLProfile profile) {
    if (!registerWindowClass()) {
        *error = "cannot register the window class";
        return nullptr;
    }
    // Never shown: it only lends its device context a pixel format.
    HWND window = CreateWindowExA(0, kWindowClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        *error = "cannot create a hidden window";
        return nullptr;
    }
    HDC dc = GetDC(window);
    // Made before the pixel format is chosen, so that the early returns below also destroy the
    // window.
    auto created = std::make_unique<WGLContext>(window, dc);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = static_cast<WORD>(sizeof format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    int chosen = ChoosePixelFormat(dc, &format);
    // Must precede wglCreateContext. Windows lets a window's pixel format be set only once, which
    // is why each context gets a new window.
    if (!chosen || !SetPixelFormat(dc, chosen, &format)) {
        *error = "no OpenGL pixel format for the window";
        return nullptr;
    }
    const bool made =
        profile == GLProfile::Core ? created->CreateCore(error) : created->CreateLegacy(error);
    if (!made || !LoadHostGL(error))
        return nullptr;
    return created;
}

} // namespace hostkit
