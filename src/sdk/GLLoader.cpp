#include "sdk/GLLoader.h"

#include "platform/Platform.h"
#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/GL.h"

#include <mutex>
#include <string>

namespace ffgl {

namespace {
enum class LoaderState { NotTried, Loaded, Failed };
// Threads instantiating at once on contexts of their own wait for the one that loads.
std::mutex s_loaderLock;
LoaderState s_loaderState = LoaderState::NotTried;

// The GL 4.1 core entry points the module draws with.
bool coreEntryPointsPresent() {
    return glCreateShader && glShaderSource && glCompileShader && glCreateProgram &&
           glLinkProgram && glUseProgram && glGetUniformLocation && glUniform1f &&
           glGenFramebuffers && glBindFramebuffer && glFramebufferTexture2D &&
           glCheckFramebufferStatus && glGenVertexArrays && glBindVertexArray && glGenBuffers &&
           glBufferData && glVertexAttribPointer && glActiveTexture &&
           glTransformFeedbackVaryings && glGenQueries;
}
} // namespace

bool LoadGLEntryPointsOnce() {
    std::lock_guard<std::mutex> guard(s_loaderLock);
    if (s_loaderState == LoaderState::Loaded)
        return true;
    if (s_loaderState == LoaderState::Failed) {
        ffglex::FFGLLog("GLEW initialisation failed earlier: no GL instance in this process");
        return false;
    }
    // Without a context the loader cannot succeed; that says nothing about the host's
    // context, so it is not remembered.
    if (!platform::currentGLContext()) {
        ffglex::FFGLLog("GLEW initialisation needs a current GL context");
        return false;
    }
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    // Under EGL, GLEW's GLX-flavoured initialisation reports the missing GLX display after
    // it has loaded every core entry point; that case is a success.
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
    if (result == GLEW_ERROR_NO_GLX_DISPLAY && coreEntryPointsPresent())
        result = GLEW_OK;
#endif
    if (result != GLEW_OK || !coreEntryPointsPresent()) {
        std::string message = "GLEW initialisation failed: ";
        message += reinterpret_cast<const char*>(glewGetErrorString(result));
        ffglex::FFGLLog(message.c_str());
        s_loaderState = LoaderState::Failed;
        return false;
    }
    // GLEW 2 lists extensions with glGetStringi on core contexts and raises no error; an error
    // pending now is the host's, and stays for the host to read.
    s_loaderState = LoaderState::Loaded;
    return true;
}

} // namespace ffgl
