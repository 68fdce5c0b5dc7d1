#pragma once
// How many GL objects of each kind live on the current context, found by asking the context
// about every name: what a leak check compares before and after.
#include <string>

namespace hostile {

struct LiveGLObjects {
    int textures = 0;
    int framebuffers = 0;
    int renderbuffers = 0;
    int programs = 0;
    int shaders = 0;
    int buffers = 0;
    int vertexArrays = 0;
    int queries = 0;
    int samplers = 0;

    bool operator==(const LiveGLObjects& other) const;
    bool operator!=(const LiveGLObjects& other) const { return !(*this == other); }
    std::string Describe() const;
};

LiveGLObjects CountLiveGLObjects();

// Bytes per texel of the formats the module's targets and the test hosts' textures use
// (R8, RGBA8, RG16F, RGBA16F, RGBA32F); 0 for any other.
long long BytesPerTexel(int internalFormat);

// The level-0 storage of every live 2D texture on the current context, in bytes; -1 when one
// has a format outside the module's (R8, RGBA8, RG16F, RGBA16F, RGBA32F).
long long LiveTextureBytes();

} // namespace hostile
