/*
 * Allocates the input texture and the framebuffer a host lends out, fills or clears them, and
 * reads the framebuffer back to memory. Both classes own their GL names: Create releases the old
 * ones first, and the destructors release the last ones, so the owning context must be current
 * whenever names are held. Texture and framebuffer bindings are borrowed through scoped restorers,
 * so the order in which locals are declared decides what is deleted and what is rebound first.
 */
#include "HostTextures.h"

#include "RestoreBindings.h"

namespace hostkit {

HostTexture::~HostTexture() {
    Release();
}

// The allocation is the larger of the request and the picture on each axis: a 100 x 50 image with
// a request of 128 x 0 gets a 128 x 50 texture. The image must hold width * height * 4 bytes.
bool HostTexture::Create(const Image& image, int allocWidth, int allocHeight) {
    Release();
    width = image.width;
    height = image.height;
    textureWidth = allocWidth > image.width ? allocWidth : image.width;
    textureHeight = allocHeight > image.height ? allocHeight : image.height;
    // Taken after Release, because deleting a bound texture resets its binding to 0; saved
    // earlier, the deleted name would be bound again on the way out.
    RestoreTexture2D restore;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    // Widening to size_t before multiplying keeps large sizes from overflowing int. The zeros make
    // the area outside the picture transparent instead of undefined.
    std::vector<uint8_t> clear(static_cast<size_t>(textureWidth) * textureHeight * 4, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, clear.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    Upload(image);
    // An error already pending on entry also makes this false, so callers start with none pending.
    return glGetError() == GL_NO_ERROR;
}

// Replaces the picture in place, without reallocating. A picture of another size is ignored
// without a report, as is any upload before Create or after Release; a new size needs Create.
void HostTexture::Upload(const Image& image) {
    if (!handle || image.width != width || image.height != height)
        return;
    RestoreTexture2D restore;
    glBindTexture(GL_TEXTURE_2D, handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.rgba.data());
}

// Makes no GL call when nothing is held, so an unused object can be destroyed without a context.
// The sizes keep their old values; the zero handle is what marks the texture as gone.
void HostTexture::Release() {
    if (handle)
        glDeleteTextures(1, &handle);
    handle = 0;
}

HostFramebuffer::~HostFramebuffer() {
    Release();
}

bool HostFramebuffer::Create(int w, int h, GLenum format, int samples) {
    Release();
    width = w;
    height = h;
    internalFormat = format;
    RestoreTexture2D restoreTexture;
    RestoreFramebuffers restoreFramebuffers;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Sample counts of 0 and 1 both take the texture branch, so exactly one of texture and
    // renderbuffer is non-zero afterwards.
    if (samples > 1) {
        // The renderbuffer binding has no scoped restorer, so it is saved and put back by hand.
        GLint previous = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffer);
    } else {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA,
                     format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
        // The default minifying filter expects mipmaps, and with only level 0 the texture would be
        // incomplete when sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void HostFramebuffer::Clear(float r, float g, float b, float a) {
    RestoreFramebuffers restore;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

void HostFramebuffer::Release() {
    if (fbo)
        glDeleteFramebuffers(1, &fbo);
    if (texture)
        glDeleteTextures(1, &texture);
    if (renderbuffer)
        glDeleteRenderbuffers(1, &renderbuffer);
    fbo = 0;
    texture = 0;
    renderbuffer = 0;
}

// The pixels buffer must hold width * height * 4 channels of the given type. glReadPixels cannot
// read a multisampled framebuffer, so one is first blitted into a temporary single-sampled copy of
// the same size and format.
void HostFramebuffer::ReadInto(GLenum type, void* pixels) const {
    RestoreFramebuffers restore;
    // Declared after the restorer and so destroyed before it: deleting the bound copy drops the
    // bindings to 0, then the restorer puts the host's back.
    HostFramebuffer resolved;
    if (renderbuffer) {
        resolved.Create(width, height, internalFormat);
        // Create has restored the earlier bindings by now, so both ends of the blit must be bound
        // here.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.fbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderbuffer ? resolved.fbo : fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, type, pixels);
}

std::vector<float> HostFramebuffer::ReadFloat() const {
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
    ReadInto(GL_FLOAT, pixels.data());
    return pixels;
}

Image HostFramebuffer::ReadImage() const {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    ReadInto(GL_UNSIGNED_BYTE, image.rgba.data());
    return image;
}

} // namespace hostkit
