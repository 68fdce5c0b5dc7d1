/*
 * Places a picture in a window area and draws it there with a small shader program. FitPicture or
 * FillPicture works out the rectangle, and Draw maps the used part of the texture onto it. Create
 * must have succeeded on the current GL context before Draw is called, and the destructor needs
 * that context too.
 */
#include "Screen.h"

#include "HostProgram.h"

#include <algorithm>
#include <cmath>

namespace zyth_live {

namespace {
// One triangle over the viewport; uv 0 .. 1 over the rectangle.
const char kVertex[] = R"(#version 410 core
uniform vec2 extent;
out vec2 uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = corner * extent;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Premultiplied colour over the background, or over 8-pixel grey checks when its alpha is 0.
const char kFragment[] = R"(#version 410 core
uniform sampler2D picture;
uniform vec2 origin;
uniform vec4 background;
in vec2 uv;
out vec4 colour;
void main() {
    vec2 cell = floor((gl_FragCoord.xy - origin) / 8.0);
    float check = mod(cell.x + cell.y, 2.0) < 1.0 ? 0.4 : 0.6;
    vec3 under = background.a > 0.5 ? background.rgb : vec3(check);
    vec4 c = texture(picture, uv);
    colour = vec4(c.rgb + under * (1.0 - c.a), 1.0);
}
)";

Rect centred(int pictureWidth, int pictureHeight, const Rect& area, bool whole) {
    // An empty rectangle makes Draw return before it touches any GL state.
    if (pictureWidth <= 0 || pictureHeight <= 0 || area.width <= 0 || area.height <= 0)
        return {area.x, area.y, 0, 0};
    const double fit = std::min(static_cast<double>(area.width) / pictureWidth,
                                static_cast<double>(area.height) / pictureHeight);
    // A 640x360 picture in a 1500x1000 area fits 2.34 times. With `whole` the scale becomes 2,
    // giving 1280x720 at offset 110, 140; without it the result is 1500x843. Below 1 the scale is
    // left alone, since rounding down would give 0.
    const double scale = whole && fit >= 1 ? std::floor(fit) : fit;
    Rect rect;
    // A very flat or narrow picture could round down to 0 pixels: 1000x1 in 100x100 has scale 0.1,
    // so its height is held at 1.
    rect.width = std::max(1, static_cast<int>(pictureWidth * scale));
    rect.height = std::max(1, static_cast<int>(pictureHeight * scale));
    rect.x = area.x + (area.width - rect.width) / 2;
    rect.y = area.y + (area.height - rect.height) / 2;
    return rect;
}
} // namespace

Rect FitPicture(int pictureWidth, int pictureHeight, const Rect& area) {
    return centred(pictureWidth, pictureHeight, area, true);
}

Rect FillPicture(int pictureWidth, int pictureHeight, const Rect& area) {
    return centred(pictureWidth, pictureHeight, area, false);
}

Screen::~Screen() {
    if (program)
        glDeleteProgram(program);
    if (vertexArray)
        glDeleteVertexArrays(1, &vertexArray);
}

bool Screen::Create(std::string* error) {
    program = hostkit::BuildHostProgram(kVertex, kFragment, "the window's", error);
    if (!program)
        return false;
    extentLocation = glGetUniformLocation(program, "extent");
    originLocation = glGetUniformLocation(program, "origin");
    backgroundLocation = glGetUniformLocation(program, "background");
    glUseProgram(program);
    // Texture unit 0, the one Draw binds the picture to.
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    glUseProgram(0);
    // The vertex shader makes its corners from gl_VertexID, so this holds no attributes, but a
    // core profile does not draw without a vertex array bound.
    glGenVertexArrays(1, &vertexArray);
    return true;
}

void Screen::Draw(GLuint texture, float fractionX, float fractionY, const Rect& rect, bool sharp,
                  std::optional<Colour> background) {
    if (rect.width <= 0 || rect.height <= 0)
        return;
    glViewport(rect.x, rect.y, rect.width, rect.height);
    // The fragment shader does the compositing itself and writes alpha 1. A scissor left on by
    // other drawing would cut the picture.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(program);
    glUniform2f(extentLocation, fractionX, fractionY);
    glUniform2f(originLocation, static_cast<float>(rect.x), static_cast<float>(rect.y));
    const Colour under = background.value_or(Colour{});
    // The fourth component is a flag, not an opacity: 0 selects the checks, 1 the colour.
    glUniform4f(backgroundLocation, under.red, under.green, under.blue, background ? 1.f : 0.f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = sharp ? GL_NEAREST : GL_LINEAR;
    // Filters belong to the texture object, so they are set on each draw and stay on the texture
    // afterwards.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

} // namespace zyth_live
