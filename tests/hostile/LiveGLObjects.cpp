/*
 * Counts the GL objects alive on the current context by trying each name up to a limit with GL's
 * own glIs... queries. CountLiveGLObjects makes one such sweep per kind, and LiveTextureBytes
 * sweeps the textures to add up their storage. A context must be current and GLEW initialised
 * before either is called.
 */
#include "LiveGLObjects.h"

#include <GL/glew.h>

#include <algorithm>

namespace hostile {

namespace {
// Drivers hand out names from a counter or from the lowest free one; either way every live
// name lies below twice the next free name or this floor.
const GLuint kNameFloor = 65536;

// Above every live name of the kind `gen` makes.
template <typename Gen, typename Delete> GLuint nameLimit(Gen gen, Delete del) {
    // The probe name is given back at once, so asking for a limit adds nothing to the count. A
    // probe of 12 yields the floor, 65536; a probe of 40000 yields 80000.
    GLuint probe = 0;
    gen(1, &probe);
    del(1, &probe);
    return std::max(kNameFloor, 2 * probe);
}

// Gen and Delete are template types because some GL entry points are plain functions and others
// GLEW function pointers. A texture or buffer name that was generated but never bound is not yet
// an object to GL, so it does not count.
template <typename Gen, typename Delete, typename Is> int countNames(Gen gen, Delete del, Is is) {
    const GLuint limit = nameLimit(gen, del);
    int live = 0;
    for (GLuint name = 1; name < limit; ++name)
        if (is(name))
            ++live;
    return live;
}

// Programs and shaders share one name space in GL, so a program probe bounds both sweeps.
int countProgramNames(bool shaders) {
    GLuint probe = glCreateProgram();
    glDeleteProgram(probe);
    GLuint limit = std::max(kNameFloor, 2 * probe);
    int live = 0;
    for (GLuint name = 1; name < limit; ++name)
        if (shaders ? glIsShader(name) : glIsProgram(name))
            ++live;
    return live;
}
} // namespace

long long BytesPerTexel(GLint internalFormat) {
    switch (internalFormat) {
    case GL_R8:
        return 1;
    case GL_RGBA8:
    case GL_RG16F:
        return 4;
    case GL_RGBA16F:
        return 8;
    case GL_RGBA32F:
        return 16;
    default:
        return 0;
    }
}

// Compares counts, not identities: a texture deleted and another made in its place still compare
// equal, while one texture fewer and one buffer more do not.
bool LiveGLObjects::operator==(const LiveGLObjects& o) const {
    return textures == o.textures && framebuffers == o.framebuffers &&
           renderbuffers == o.renderbuffers && programs == o.programs && shaders == o.shaders &&
           buffers == o.buffers && vertexArrays == o.vertexArrays && queries == o.queries &&
           samplers == o.samplers;
}

std::string LiveGLObjects::Describe() const {
    return "textures " + std::to_string(textures) + ", framebuffers " +
           std::to_string(framebuffers) + ", renderbuffers " + std::to_string(renderbuffers) +
           ", programs " + std::to_string(programs) + ", shaders " + std::to_string(shaders) +
           ", buffers " + std::to_string(buffers) + ", vertex arrays " +
           std::to_string(vertexArrays) + ", queries " + std::to_string(queries) + ", samplers " +
           std::to_string(samplers);
}

LiveGLObjects CountLiveGLObjects() {
    LiveGLObjects live;
    live.textures = countNames(glGenTextures, glDeleteTextures, glIsTexture);
    live.framebuffers = countNames(glGenFramebuffers, glDeleteFramebuffers, glIsFramebuffer);
    live.renderbuffers = countNames(glGenRenderbuffers, glDeleteRenderbuffers, glIsRenderbuffer);
    live.programs = countProgramNames(false);
    live.shaders = countProgramNames(true);
    live.buffers = countNames(glGenBuffers, glDeleteBuffers, glIsBuffer);
    live.vertexArrays = countNames(glGenVertexArrays, glDeleteVertexArrays, glIsVertexArray);
    live.queries = countNames(glGenQueries, glDeleteQueries, glIsQuery);
    live.samplers = countNames(glGenSamplers, glDeleteSamplers, glIsSampler);
    return live;
}

long long LiveTextureBytes() {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const GLuint limit = nameLimit(glGenTextures, glDeleteTextures);
    long long bytes = 0;
    for (GLuint name = 1; name < limit; ++name) {
        if (!glIsTexture(name))
            continue;
        glBindTexture(GL_TEXTURE_2D, name);
        GLint width = 0, height = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        const long long texel = BytesPerTexel(format);
        if (texel == 0)
            return -1;
        // Widened first, so that width times height is not computed in int. A 1920 x 1080 RGBA16F
        // texture adds 16,588,800 bytes; mipmap levels above 0 are left out.
        bytes += static_cast<long long>(width) * height * texel;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return bytes;
}

} // namespace hostile
