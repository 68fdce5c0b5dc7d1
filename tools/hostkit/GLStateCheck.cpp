/*
 * Finds out whether a call into a module left the host's OpenGL state as it was. CaptureHostState
 * reads the state into a list of named values, GLStateCheck::Before stores such a list ahead of
 * the call, and After has CheckHostState take a second one and report each difference by name. GL
 * errors are handled apart from the values: they are read before the second capture and weighed
 * against the error the host is expected to have pending. The context under test has to be current
 * on the calling thread throughout.
 */
#include "GLStateCheck.h"

#include <GL/glew.h>

#include <cstdio>

namespace hostkit {

namespace {
// A GL name and the words a report uses for it: "viewport" ends up as "viewport changed".
struct Query {
    GLenum name;
    const char* what;
};

// Each of these is one integer, the name of the bound object, with 0 for none.
const Query kBufferBindings[] = {
    {GL_ARRAY_BUFFER_BINDING, "array buffer"},
    {GL_ELEMENT_ARRAY_BUFFER_BINDING, "element buffer"},
    {GL_UNIFORM_BUFFER_BINDING, "uniform buffer"},
    {GL_PIXEL_PACK_BUFFER_BINDING, "pixel-pack buffer"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, "pixel-unpack buffer"},
    {GL_DRAW_INDIRECT_BUFFER_BINDING, "draw-indirect buffer"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "transform-feedback buffer"},
    {GL_COPY_READ_BUFFER_BINDING, "copy-read buffer"},
    {GL_COPY_WRITE_BUFFER_BINDING, "copy-write buffer"},
    {GL_TEXTURE_BUFFER_BINDING, "texture buffer"},
    {GL_VERTEX_ARRAY_BINDING, "vertex array"},
    {GL_TRANSFORM_FEEDBACK_BINDING, "transform feedback object"},
    {GL_CURRENT_PROGRAM, "program in use"},
    {GL_DRAW_FRAMEBUFFER_BINDING, "draw framebuffer"},
    {GL_READ_FRAMEBUFFER_BINDING, "read framebuffer"},
    {GL_RENDERBUFFER_BINDING, "renderbuffer"},
};

// These belong to a texture unit, so CaptureHostState reads the whole table once for each unit.
const Query kTextureBindings[] = {
    {GL_TEXTURE_BINDING_1D, "1D texture"},
    {GL_TEXTURE_BINDING_2D, "2D texture"},
    {GL_TEXTURE_BINDING_3D, "3D texture"},
    {GL_TEXTURE_BINDING_RECTANGLE, "rectangle texture"},
    {GL_TEXTURE_BINDING_CUBE_MAP, "cube map texture"},
    {GL_TEXTURE_BINDING_2D_ARRAY, "2D array texture"},
    {GL_TEXTURE_BINDING_BUFFER, "buffer texture"},
    {GL_SAMPLER_BINDING, "sampler object"},
};

// For blending and the scissor test, which GL keeps per index, this reads index 0; the further
// indices are read one by one in CaptureHostState.
const Query kCapabilities[] = {
    {GL_BLEND, "blending"},
    {GL_CULL_FACE, "face culling"},
    {GL_DEPTH_TEST, "depth test"},
    {GL_STENCIL_TEST, "stencil test"},
    {GL_SCISSOR_TEST, "scissor test"},
    {GL_COLOR_LOGIC_OP, "logic op"},
    {GL_RASTERIZER_DISCARD, "rasterizer discard"},
    {GL_POLYGON_OFFSET_FILL, "polygon offset"},
    {GL_POLYGON_SMOOTH, "polygon smoothing"},
    {GL_LINE_SMOOTH, "line smoothing"},
    {GL_MULTISAMPLE, "multisampling"},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, "alpha to coverage"},
    {GL_SAMPLE_ALPHA_TO_ONE, "alpha to one"},
    {GL_SAMPLE_COVERAGE, "sample coverage"},
    {GL_SAMPLE_MASK, "sample mask"},
    {GL_SAMPLE_SHADING, "sample shading"},
    {GL_FRAMEBUFFER_SRGB, "sRGB encoding"},
    {GL_DITHER, "dithering"},
    {GL_PRIMITIVE_RESTART, "primitive restart"},
    {GL_DEPTH_CLAMP, "depth clamp"},
    {GL_PROGRAM_POINT_SIZE, "program point size"},
    {GL_TEXTURE_CUBE_MAP_SEAMLESS, "seamless cube maps"},
};

// Settings read with glGetFloatv, however many values each has.
const Query kSettings[] = {
    {GL_VIEWPORT, "viewport"},
    {GL_SCISSOR_BOX, "scissor box"},
    {GL_COLOR_CLEAR_VALUE, "clear colour"},
    {GL_DEPTH_CLEAR_VALUE, "clear depth"},
    {GL_STENCIL_CLEAR_VALUE, "clear stencil"},
    {GL_BLEND_EQUATION_RGB, "blend equation (colour)"},
    {GL_BLEND_EQUATION_ALPHA, "blend equation (alpha)"},
    {GL_BLEND_SRC_RGB, "blend source factor (colour)"},
    {GL_BLEND_SRC_ALPHA, "blend source factor (alpha)"},
    {GL_BLEND_DST_RGB, "blend destination factor (colour)"},
    {GL_BLEND_DST_ALPHA, "blend destination factor (alpha)"},
    {GL_BLEND_COLOR, "blend colour"},
    {GL_LOGIC_OP_MODE, "logic op mode"},
    {GL_FRONT_FACE, "front face"},
    {GL_CULL_FACE_MODE, "culled faces"},
    {GL_POLYGON_MODE, "polygon mode"},
    {GL_DEPTH_WRITEMASK, "depth writes"},
    {GL_DEPTH_FUNC, "depth function"},
    {GL_DEPTH_RANGE, "depth range"},
    {GL_STENCIL_FUNC, "stencil function"},
    {GL_STENCIL_WRITEMASK, "stencil writes"},
    {GL_STENCIL_FAIL, "stencil fail operation"},
    {GL_STENCIL_PASS_DEPTH_PASS, "stencil pass operation"},
    {GL_POLYGON_OFFSET_FACTOR, "polygon offset factor"},
    {GL_POLYGON_OFFSET_UNITS, "polygon offset units"},
    {GL_SAMPLE_COVERAGE_VALUE, "sample coverage value"},
    {GL_MIN_SAMPLE_SHADING_VALUE, "minimum sample shading"},
    {GL_PROVOKING_VERTEX, "provoking vertex"},
    {GL_POINT_SIZE, "point size"},
    {GL_LINE_WIDTH, "line width"},
    {GL_PRIMITIVE_RESTART_INDEX, "primitive restart index"},
    {GL_PACK_ALIGNMENT, "pack alignment"},
    {GL_PACK_ROW_LENGTH, "pack row length"},
    {GL_PACK_SKIP_ROWS, "pack skipped rows"},
    {GL_PACK_SKIP_PIXELS, "pack skipped pixels"},
    {GL_UNPACK_ALIGNMENT, "unpack alignment"},
    {GL_UNPACK_ROW_LENGTH, "unpack row length"},
    {GL_UNPACK_SKIP_ROWS, "unpack skipped rows"},
    {GL_UNPACK_SKIP_PIXELS, "unpack skipped pixels"},
    {GL_UNPACK_IMAGE_HEIGHT, "unpack image height"},
    {GL_CLAMP_READ_COLOR, "read colour clamping"},
    {GL_ACTIVE_TEXTURE, "active texture unit"},
};

// State only a compatibility-profile context has, read only there (a core context refuses
// every one of these queries).
const Query kLegacyCapabilities[] = {
    {GL_ALPHA_TEST, "alpha test"},
    {GL_POLYGON_STIPPLE, "polygon stipple"},
    {GL_LINE_STIPPLE, "line stipple"},
    {GL_FOG, "fog"},
    {GL_LIGHTING, "lighting"},
    {GL_COLOR_MATERIAL, "colour material"},
    {GL_POINT_SPRITE, "point sprite"},
    {GL_TEXTURE_2D, "fixed-function 2D texturing on the active unit"},
    {GL_VERTEX_ARRAY, "client vertex array"},
    {GL_COLOR_ARRAY, "client colour array"},
};

// Each of these has a single value, so setting() handles them in its default branch.
const Query kLegacySettings[] = {
    {GL_ALPHA_TEST_FUNC, "alpha test function"},
    {GL_ALPHA_TEST_REF, "alpha test reference"},
    {GL_CLAMP_FRAGMENT_COLOR, "fragment colour clamping"},
    {GL_CLAMP_VERTEX_COLOR, "vertex colour clamping"},
    {GL_SHADE_MODEL, "shade model"},
    {GL_RED_SCALE, "pixel transfer red scale"},
};

// Viewports beyond the first a host may use with viewport arrays, each with its own scissor.
const int kCheckedViewports = 16;

// The plugin may use units 0..15; a few more are checked in case one strays.
const int kCheckedTextureUnits = 32;

// A plugin may draw into several buffers at once; each has its own colour mask.
const int kCheckedDrawBuffers = 8;

// User clip planes a plugin's draws could be clipped by.
const int kCheckedClipDistances = 8;

// The mask stays 0 if the driver does not answer the query, and the context then counts as one
// without the legacy state.
bool compatibilityProfile() {
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    return (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
}

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Reads up to four values and returns as many as the setting has. A setting with several values
// that is added to the tables needs a case here too, since the default branch keeps the first
// value and a change in the others would go unseen.
std::vector<double> setting(GLenum name) {
    // Zeroed so that a value the driver does not write compares equal in both captures.
    GLfloat values[4] = {0.f, 0.f, 0.f, 0.f};
    glGetFloatv(name, values);
    switch (name) {
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
    case GL_COLOR_CLEAR_VALUE:
    case GL_BLEND_COLOR:
        return {values[0], values[1], values[2], values[3]};
    case GL_POLYGON_MODE:
    case GL_DEPTH_RANGE:
        return {values[0], values[1]};
    default:
        return {values[0]};
    }
}

std::string errorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default: {
        // Large enough for any code: "0x" and eight digits at the most, plus the terminator.
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", error);
        return text;
    }
    }
}

// The host's pending error must come back first and alone; any other error is the plugin's.
void checkErrors(GLenum hostError, std::vector<std::string>* problems) {
    // If the host left GL_INVALID_ENUM pending, reading that same error here is right. Reading no
    // error means the call consumed it, and reading another one means the call raised its own
    // after consuming it.
    GLenum error = glGetError();
    if (hostError != GL_NO_ERROR) {
        if (error == GL_NO_ERROR)
            problems->push_back("the host's pending " + errorName(hostError) + " was taken");
        else if (error != hostError)
            problems->push_back(errorName(error) + " pending instead of the host's " +
                                errorName(hostError));
        // The first error has been dealt with, so the loop below starts from the next one.
        if (error != GL_NO_ERROR)
            error = glGetError();
    }
    // Bounded because a context that is lost can go on returning errors without end.
    for (int i = 0; i < 8 && error != GL_NO_ERROR; ++i, error = glGetError())
        problems->push_back("GL error " + errorName(error) + " raised");
}
} // namespace

// Lists the state in a fixed order, which CheckHostState relies on to pair two lists by position.
// How many entries there are depends on the profile and the driver's limits, which do not change
// within a context. The pending error is not filled in here; the caller sets it.
HostGLState CaptureHostState() {
    HostGLState state;
    auto add = [&state](std::string what, std::vector<double> value) {
        state.values.push_back({std::move(what), std::move(value)});
    };
    for (const Query& binding : kBufferBindings)
        add(binding.what, {static_cast<double>(integer(binding.name))});
    for (const Query& capability : kCapabilities)
        add(capability.what, {static_cast<double>(glIsEnabled(capability.name))});
    // The clip distance names are consecutive in GL, so the plane number can be added to the
    // first.
    for (int plane = 0; plane < kCheckedClipDistances; ++plane)
        add("clip distance " + std::to_string(plane),
            {static_cast<double>(glIsEnabled(GL_CLIP_DISTANCE0 + static_cast<GLenum>(plane)))});
    for (const Query& value : kSettings)
        add(value.what, setting(value.name));
    if (compatibilityProfile()) {
        for (const Query& capability : kLegacyCapabilities)
            add(capability.what, {static_cast<double>(glIsEnabled(capability.name))});
        for (const Query& value : kLegacySettings)
            add(value.what, setting(value.name));
    }
    // GL allows one such query at a time. The value is the name of the running query or 0, so a
    // timer that the call ended or left running shows up.
    GLint timer = 0;
    glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &timer);
    add("time-elapsed query in progress", {static_cast<double>(timer)});
    const GLint viewports = integer(GL_MAX_VIEWPORTS);
    // Starts at 1 because the plain settings and capabilities already cover viewport 0. With a
    // limit of 16 this reads viewports 1 to 15.
    for (int index = 1; index < viewports && index < kCheckedViewports; ++index) {
        const auto at = static_cast<GLuint>(index);
        const std::string which = " of viewport " + std::to_string(index);
        // Indexed viewports can have fractional bounds, so these are read as floats, while scissor
        // boxes are whole numbers.
        GLfloat box[4] = {};
        glGetFloati_v(GL_VIEWPORT, at, box);
        add("bounds" + which, {box[0], box[1], box[2], box[3]});
        GLint scissor[4] = {};
        glGetIntegeri_v(GL_SCISSOR_BOX, at, scissor);
        add("scissor box" + which,
            {static_cast<double>(scissor[0]), static_cast<double>(scissor[1]),
             static_cast<double>(scissor[2]), static_cast<double>(scissor[3])});
        add("scissor test" + which, {static_cast<double>(glIsEnabledi(GL_SCISSOR_TEST, at))});
        GLdouble range[2] = {};
        glGetDoublei_v(GL_DEPTH_RANGE, at, range);
        add("depth range" + which, {range[0], range[1]});
    }
    GLint drawBuffers = integer(GL_MAX_DRAW_BUFFERS);
    for (int buffer = 0; buffer < drawBuffers && buffer < kCheckedDrawBuffers; ++buffer) {
        const auto at = static_cast<GLuint>(buffer);
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleani_v(GL_COLOR_WRITEMASK, at, mask);
        add("colour mask of draw buffer " + std::to_string(buffer),
            {static_cast<double>(mask[0]), static_cast<double>(mask[1]),
             static_cast<double>(mask[2]), static_cast<double>(mask[3])});
        // Buffer 0's is "blending".
        if (buffer > 0)
            add("blending on draw buffer " + std::to_string(buffer),
                {static_cast<double>(glIsEnabledi(GL_BLEND, at))});
    }
    // Kept because the loop below moves the active unit. The value is already a GL_TEXTURE0-based
    // name and can be handed back as it is.
    const GLint activeUnit = integer(GL_ACTIVE_TEXTURE);
    GLint units = integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    // With 32 units or more and eight bindings on each, this adds 256 entries.
    for (int unit = 0; unit < units && unit < kCheckedTextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        for (const Query& binding : kTextureBindings)
            add(std::string(binding.what) + " on unit " + std::to_string(unit),
                {static_cast<double>(integer(binding.name))});
    }
    // The capture itself must not change the host's state, and the active unit is the one thing it
    // touched.
    glActiveTexture(static_cast<GLenum>(activeUnit));
    return state;
}

// Returns one text per problem, with the errors first, and an empty list when the state is as
// expected.
std::vector<std::string> CheckHostState(const HostGLState& expected) {
    std::vector<std::string> problems;
    // Comes before the capture, so that an error raised by the capture's own queries could not be
    // put down to the call.
    checkErrors(expected.pendingError, &problems);
    const HostGLState now = CaptureHostState();
    // Entries are paired by position and compared exactly. Both captures convert the values in the
    // same way, so untouched state gives equal numbers. The shorter list sets the end, which keeps
    // both indices in range.
    for (size_t i = 0; i < now.values.size() && i < expected.values.size(); ++i)
        if (now.values[i].value != expected.values[i].value)
            problems.push_back(now.values[i].what + " changed");
    return problems;
}

// Takes the snapshot that the matching After compares with, replacing that of the previous call.
void GLStateCheck::Before(const CallRecord&) {
    expected = CaptureHostState();
    // Set after the capture, which replaces the whole record and would wipe it.
    expected.pendingError = nextPendingError;
    // An announced error holds for one call only; the next call expects none unless it is
    // announced again.
    nextPendingError = GL_NO_ERROR;
}

// Adds to the caller's list without clearing it, so problems found by other observers are kept.
void GLStateCheck::After(const CallRecord&, std::vector<std::string>* problems) {
    for (std::string& problem : CheckHostState(expected))
        problems->push_back(std::move(problem));
}

} // namespace hostkit
