#include "sdk/ffglex/GLStateBackup.h"

#include <algorithm>

namespace ffglex {

namespace {
// Off for the module, beside blending and the scissor test: culling, depth and stencil tests,
// logic op, rasterizer discard, polygon offset and smoothing, multisample rasterisation with its
// coverage controls and per-sample shading (which would shade a multisampled framebuffer's samples
// at their own positions, so its pixels would average shifted pictures), sRGB encoding, dithering
// and user clip planes (the module's vertex shaders write no clip distances). The minimum sample
// shading value only acts while sample shading is on, so it is left as the host set it.
const GLenum kCapabilities[GLStateBackup::kCapabilityCount] = {
    GL_CULL_FACE,
    GL_DEPTH_TEST,
    GL_STENCIL_TEST,
    GL_COLOR_LOGIC_OP,
    GL_RASTERIZER_DISCARD,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_SMOOTH,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SAMPLE_ALPHA_TO_ONE,
    GL_SAMPLE_COVERAGE,
    GL_SAMPLE_MASK,
    GL_MULTISAMPLE,
    GL_SAMPLE_SHADING,
    GL_FRAMEBUFFER_SRGB,
    GL_DITHER,
    GL_CLIP_DISTANCE0,
    GL_CLIP_DISTANCE1,
    GL_CLIP_DISTANCE2,
    GL_CLIP_DISTANCE3,
    GL_CLIP_DISTANCE4,
    GL_CLIP_DISTANCE5,
    GL_CLIP_DISTANCE0 + 6,
    GL_CLIP_DISTANCE0 + 7,
};
} // namespace

GLStateBackup::GLStateBackup() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    GLint maxViewports = 1;
    glGetIntegerv(GL_MAX_VIEWPORTS, &maxViewports);
    viewportCount = std::clamp(maxViewports, 1, kViewports);
    for (int i = 0; i < viewportCount; ++i)
        glGetFloati_v(GL_VIEWPORT, static_cast<GLuint>(i), viewports[i]);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniformBuffer);
    for (int point = 0; point < kUniformBufferBindings; ++point) {
        BufferRange& range = uniformBuffers[point];
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(point), &range.buffer);
        glGetInteger64i_v(GL_UNIFORM_BUFFER_START, static_cast<GLuint>(point), &range.start);
        glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, static_cast<GLuint>(point), &range.size);
    }
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    for (int unit = 0; unit < kUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures[unit]);
        glGetIntegerv(GL_SAMPLER_BINDING, &samplers[unit]);
        if (samplers[unit])
            glBindSampler(static_cast<GLuint>(unit), 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);

    // A texture created with null data would read it from a bound unpack buffer.
    if (unpackBuffer)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glGetIntegerv(GL_POLYGON_MODE, polygonModes);
    if (polygonModes[0] != GL_FILL || polygonModes[1] != GL_FILL)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The provoking vertex gives a flat output its value and, on some rasterisers, sets how
    // interpolation rounds: the module's pictures are made with the default last vertex.
    glGetIntegerv(GL_PROVOKING_VERTEX, &provokingVertex);
    if (provokingVertex != GL_LAST_VERTEX_CONVENTION)
        glProvokingVertex(GL_LAST_VERTEX_CONVENTION);
    // An upper-left clip origin would draw every pass upside down.
    clipControl = (GLEW_VERSION_4_5 || GLEW_ARB_clip_control) && glClipControl;
    if (clipControl) {
        glGetIntegerv(GL_CLIP_ORIGIN, &clipOrigin);
        glGetIntegerv(GL_CLIP_DEPTH_MODE, &clipDepthMode);
        if (clipOrigin != GL_LOWER_LEFT || clipDepthMode != GL_NEGATIVE_ONE_TO_ONE)
            glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
    GLint maxDrawBuffers = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers);
    drawBuffers = std::clamp(maxDrawBuffers, 0, kDrawBuffers);
    bool anyBlending = false;
    for (int buffer = 0; buffer < drawBuffers; ++buffer) {
        const auto index = static_cast<GLuint>(buffer);
        glGetBooleani_v(GL_COLOR_WRITEMASK, index, colourMasks[buffer]);
        blending[buffer] = glIsEnabledi(GL_BLEND, index) == GL_TRUE;
        anyBlending = anyBlending || blending[buffer];
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (anyBlending)
        glDisable(GL_BLEND);
    // The module draws through viewport 0 only; the other viewports' scissor tests stay.
    scissorTest = glIsEnabledi(GL_SCISSOR_TEST, 0) == GL_TRUE;
    if (scissorTest)
        glDisablei(GL_SCISSOR_TEST, 0);
    for (int i = 0; i < kCapabilityCount; ++i) {
        enabled[i] = glIsEnabled(kCapabilities[i]) == GL_TRUE;
        if (enabled[i])
            glDisable(kCapabilities[i]);
    }
}

GLStateBackup::~GLStateBackup() {
    for (int i = 0; i < kCapabilityCount; ++i)
        if (enabled[i])
            glEnable(kCapabilities[i]);
    if (scissorTest)
        glEnablei(GL_SCISSOR_TEST, 0);
    for (int buffer = 0; buffer < drawBuffers; ++buffer) {
        const auto index = static_cast<GLuint>(buffer);
        const GLboolean* mask = colourMasks[buffer];
        glColorMaski(index, mask[0], mask[1], mask[2], mask[3]);
        if (blending[buffer])
            glEnablei(GL_BLEND, index);
    }
    if (provokingVertex != GL_LAST_VERTEX_CONVENTION)
        glProvokingVertex(static_cast<GLenum>(provokingVertex));
    if (clipControl && (clipOrigin != GL_LOWER_LEFT || clipDepthMode != GL_NEGATIVE_ONE_TO_ONE))
        glClipControl(static_cast<GLenum>(clipOrigin), static_cast<GLenum>(clipDepthMode));
    // Only a compatibility context takes the faces apart; a core one has them equal.
    if (polygonModes[0] == polygonModes[1]) {
        if (polygonModes[0] != GL_FILL)
            glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonModes[0]));
    } else {
        glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonModes[0]));
        glPolygonMode(GL_BACK, static_cast<GLenum>(polygonModes[1]));
    }
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    for (int unit = 0; unit < kUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures[unit]));
        glBindSampler(static_cast<GLuint>(unit), static_cast<GLuint>(samplers[unit]));
    }
    glActiveTexture(static_cast<GLenum>(activeUnit));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    for (int point = 0; point < kUniformBufferBindings; ++point) {
        const BufferRange& range = uniformBuffers[point];
        // A size of 0 is a whole-buffer binding (glBindBufferBase).
        if (range.buffer && range.size > 0)
            glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(point),
                              static_cast<GLuint>(range.buffer), range.start, range.size);
        else
            glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(point),
                             static_cast<GLuint>(range.buffer));
    }
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(uniformBuffer));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glUseProgram(static_cast<GLuint>(program));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glViewportArrayv(0, viewportCount, viewports[0]);
}

} // namespace ffglex
