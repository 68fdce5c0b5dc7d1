#pragma once
// What a host hands a plugin: an input texture whose picture may fill only part of it, and a
// framebuffer to draw into.
#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace hostkit {

// Premultiplied RGBA8 pixels, bottom row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class HostTexture {
public:
    HostTexture() = default;
    HostTexture(const HostTexture&) = delete;
    HostTexture& operator=(const HostTexture&) = delete;
    ~HostTexture();

    // Allocates textureWidth x textureHeight (at least the image) and uploads the image into
    // its lower-left corner; the rest is cleared to transparent.
    bool Create(const Image& image, int textureWidth = 0, int textureHeight = 0);
    void Upload(const Image& image);
    void Release();

    GLuint handle = 0;
    int width = 0, height = 0;               // the picture
    int textureWidth = 0, textureHeight = 0; // the allocation
};

class HostFramebuffer {
public:
    HostFramebuffer() = default;
    HostFramebuffer(const HostFramebuffer&) = delete;
    HostFramebuffer& operator=(const HostFramebuffer&) = delete;
    ~HostFramebuffer();

    // With samples above 1 the framebuffer is multisampled (a renderbuffer, no texture); reads
    // resolve it first.
    bool Create(int width, int height, GLenum internalFormat = GL_RGBA8, int samples = 0);
    void Clear(float r, float g, float b, float a);
    void Release();
    // Bottom row first; channels 0..1 (RGBA8 targets read back as n / 255).
    std::vector<float> ReadFloat() const;
    Image ReadImage() const;

    GLuint fbo = 0;
    GLuint texture = 0;
    GLuint renderbuffer = 0; // the multisampled colour
    int width = 0, height = 0;

private:
    // The framebuffer to read from: fbo itself, or a single-sampled copy of a multisampled one.
    void ReadInto(GLenum type, void* pixels) const;
    GLenum internalFormat = GL_RGBA8;
};

} // namespace hostkit
