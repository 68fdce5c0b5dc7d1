/*
 * Forwards each glTexImage2D call to the next definition in the symbol search order. While the
 * flag is set, it then writes a striped picture over RGBA 2D textures that were allocated without
 * data, as bytes or as floats. The driver allocates first, so the later glTexSubImage2D has
 * storage to fill.
 */
#include "RecycledTexImage.h"

#include <GL/glew.h>

#include <dlfcn.h>

#include <vector>

namespace recycled {

namespace {
bool s_fill = false;

using TexImage2D = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                            const void*);

TexImage2D driverTexImage2D() {
    // RTLD_NEXT skips this program's own definition, so forwarding cannot call itself. The lookup
    // runs once, on the first call.
    static TexImage2D real = reinterpret_cast<TexImage2D>(dlsym(RTLD_NEXT, "glTexImage2D"));
    return real;
}

// A bright, opaque leftover picture: stripes of grey and white.
template <typename T> std::vector<T> leftovers(GLsizei width, GLsizei height, T grey, T white) {
    std::vector<T> texels(static_cast<size_t>(width) * height * 4);
    // i / 4 is the texel, so texels 0 to 6 are grey and 7 to 13 white, in all four channels.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (i / 4 / 7) % 2 ? white : grey;
    return texels;
}
} // namespace

void FillNewTexturesWithLeftovers(bool on) {
    s_fill = on;
}

} // namespace recycled

extern "C" __attribute__((visibility("default"))) void
glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
             GLint border, GLenum format, GLenum type, const void* pixels) {
    recycled::driverTexImage2D()(target, level, internalFormat, width, height, border, format, type,
                                 pixels);
    if (pixels || !recycled::s_fill || target != GL_TEXTURE_2D || format != GL_RGBA || width <= 0 ||
        height <= 0)
        return;
    GLint unpackBuffer = 0, alignment = 4;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // With an unpack buffer bound, null pixels means offset 0 in that buffer, so the texture did
    // receive data.
    if (unpackBuffer != 0)
        return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (type == GL_UNSIGNED_BYTE) {
        auto texels = recycled::leftovers<GLubyte>(width, height, 128, 255);
        glTexSubImage2D(target, level, 0, 0, width, height, format, type, texels.data());
    } else if (type == GL_FLOAT) {
        auto texels = recycled::leftovers<GLfloat>(width, height, 0.5f, 1.f);
        glTexSubImage2D(target, level, 0, 0, width, height, format, type, texels.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
