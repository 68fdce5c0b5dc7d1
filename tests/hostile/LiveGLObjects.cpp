#include "LiveGLObjects.h"

#include <GL/glew.h>

#include <algorithm>

namespace hostile {

namespace {
// Drivers hand out names from a counter or from the lowest free one; either way every live
// name lies below twice the next free name or this floor.
const GLuint kNameFloor = 65536;

template <typename Gen, typename Delete, typename Is> int countNames(Gen gen, Delete del, Is is) {
    GLuint probe = 0;
    gen(1, &probe);
    del(1, &probe);
    GLuint limit = std::max(kNameFloor, 2 * probe);
    int live = 0;
    for (GLuint name = 1; name < limit; ++name)
        if (is(name))
            ++live;
    return live;
}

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

} // namespace hostile
