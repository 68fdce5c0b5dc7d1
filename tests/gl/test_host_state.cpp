// A host may call with any GL state of its own. The module sets every piece its draws rely on
// and gives the host back exactly what it had: a table of odd host states, each set by the host
// before instantiating, drawing and deinstantiating through the entry point, must draw what a
// clean host gets and find its state as it left it (the host kit's state check compares every
// call's state before and after). Both ways a frame reaches the host's picture are drawn: the
// debris draw (the defaults) and the render-scale blit.
#include "SyntheticDancer.h"
#include "sdk/ffglex/FFGLTextureCheck.h"
#include "support/GLSuiteTest.h"
#include "support/HostLogLines.h"
#include "support/ModuleFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testing_support::ModuleTest;

namespace {

const int kWidth = 64, kHeight = 36;
const int kFrames = 3;
const double kFrameTime = 1.0 / 30.0;

// Objects a host's odd state refers to.
struct HostObjects {
    GLuint sampler = 0;      // nearest filtering, repeating: not what the module's targets use
    GLuint unpackBuffer = 0; // too small for any texture the module creates
    GLuint textures[16] = {};
};

struct OddState {
    const char* what;
    std::function<void(const HostObjects&)> set;
    std::function<void()> clear;
    int samples = 0; // the host's framebuffer is multisampled with this many samples
};

const OddState kOddStates[] = {
    {"scissor test on",
     [](const HostObjects&) {
         glEnable(GL_SCISSOR_TEST);
         glScissor(0, 0, 8, 8);
     },
     [] { glDisable(GL_SCISSOR_TEST); }},
    {"colour mask partly off",
     [](const HostObjects&) { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); },
     [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }},
    {"sampler objects on every unit",
     [](const HostObjects& objects) {
         for (GLuint unit = 0; unit < 16; ++unit)
             glBindSampler(unit, objects.sampler);
     },
     [] {
         for (GLuint unit = 0; unit < 16; ++unit)
             glBindSampler(unit, 0);
     }},
    {"logic op on",
     [](const HostObjects&) {
         glEnable(GL_COLOR_LOGIC_OP);
         glLogicOp(GL_XOR);
     },
     [] {
         glDisable(GL_COLOR_LOGIC_OP);
         glLogicOp(GL_COPY);
     }},
    {"rasterizer discard on", [](const HostObjects&) { glEnable(GL_RASTERIZER_DISCARD); },
     [] { glDisable(GL_RASTERIZER_DISCARD); }},
    {"blending on",
     [](const HostObjects&) {
         glEnable(GL_BLEND);
         glBlendFunc(GL_ONE, GL_ONE);
     },
     [] {
         glDisable(GL_BLEND);
         glBlendFunc(GL_ONE, GL_ZERO);
     }},
    {"culling front and back",
     [](const HostObjects&) {
         glEnable(GL_CULL_FACE);
         glCullFace(GL_FRONT_AND_BACK);
     },
     [] {
         glDisable(GL_CULL_FACE);
         glCullFace(GL_BACK);
     }},
    {"culling with clockwise front faces",
     [](const HostObjects&) {
         glEnable(GL_CULL_FACE);
         glFrontFace(GL_CW);
     },
     [] {
         glDisable(GL_CULL_FACE);
         glFrontFace(GL_CCW);
     }},
    // Each sample shaded at its own position: the resolved pixel would average shifted
    // pictures.
    {"sample shading on a multisampled framebuffer",
     [](const HostObjects&) {
         glEnable(GL_SAMPLE_SHADING);
         glMinSampleShading(1.f);
     },
     [] {
         glDisable(GL_SAMPLE_SHADING);
         glMinSampleShading(0.f);
     },
     4},
    {"polygon mode line", [](const HostObjects&) { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
     [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }},
    // The module's targets are created with no data; from a bound unpack buffer that is an
    // offset into it, and GL refuses a buffer too small.
    {"pixel-unpack buffer bound",
     [](const HostObjects& objects) { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, objects.unpackBuffer); },
     [] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0); }},
    // A flat output would take the first vertex's value.
    {"first-vertex provoking convention",
     [](const HostObjects&) { glProvokingVertex(GL_FIRST_VERTEX_CONVENTION); },
     [] { glProvokingVertex(GL_LAST_VERTEX_CONVENTION); }},
    // The module's glViewport sets every viewport; the host's second one must come back.
    {"viewport array: viewport 1 at (3, 5, 17, 19)",
     [](const HostObjects&) { glViewportIndexedf(1, 3.f, 5.f, 17.f, 19.f); },
     [] { glViewportIndexedf(1, 0.f, 0.f, 1.f, 1.f); }},
    // Switching the test off for all viewports and on again would switch viewport 1's on.
    {"scissor test on viewport 0 only, a scissor box on viewport 1",
     [](const HostObjects&) {
         glEnablei(GL_SCISSOR_TEST, 0);
         glScissorIndexed(0, 0, 0, 8, 8);
         glScissorIndexed(1, 2, 3, 5, 7);
     },
     [] {
         glDisable(GL_SCISSOR_TEST);
         glScissorIndexed(0, 0, 0, kWidth, kHeight);
         glScissorIndexed(1, 0, 0, kWidth, kHeight);
     }},
    // The module's analysis passes draw into several buffers at once; switching blending off
    // for all and on again would switch buffer 1's on.
    {"additive blending on draw buffers 0 and 2 only",
     [](const HostObjects&) {
         glEnablei(GL_BLEND, 0);
         glEnablei(GL_BLEND, 2);
         glBlendFunc(GL_ONE, GL_ONE);
     },
     [] {
         glDisable(GL_BLEND);
         glBlendFunc(GL_ONE, GL_ZERO);
     }},
    {"clip origin upper left, depth zero to one",
     [](const HostObjects&) { glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE); },
     [] { glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE); }},
    // Nothing the module draws changes; the host's bindings must come back, not be cleared.
    {"textures of the host's on every unit, unit 7 active",
     [](const HostObjects& objects) {
         for (GLuint unit = 0; unit < 16; ++unit) {
             glActiveTexture(GL_TEXTURE0 + unit);
             glBindTexture(GL_TEXTURE_2D, objects.textures[unit]);
         }
         glActiveTexture(GL_TEXTURE7);
     },
     [] {
         for (GLuint unit = 0; unit < 16; ++unit) {
             glActiveTexture(GL_TEXTURE0 + unit);
             glBindTexture(GL_TEXTURE_2D, 0);
         }
         glActiveTexture(GL_TEXTURE0);
     }},
};

struct Configuration {
    const char* what;
    std::vector<std::pair<const char*, float>> params;
};

const Configuration kConfigurations[] = {
    {"debris draw", {}},
    {"render-scale blit", {{"Material", 0.f}, {"Render_Scale", 3.f}}},
};

class HostState : public ModuleTest {
protected:
    virtual hostkit::GLProfile Profile() const { return hostkit::GLProfile::Core; }

    void SetUp() override {
        LoadModule(testing_support::ShippedModulePath(), Profile());
        if (HasFatalFailure())
            return;
        // Made before any odd state: the host's own uploads would read from its unpack buffer.
        for (int n = 0; n < kFrames; ++n) {
            inputs.push_back(std::make_unique<hostkit::HostTexture>());
            ASSERT_TRUE(
                inputs.back()->Create(hostkit::DancerFrame(kWidth, kHeight, n * kFrameTime)));
        }
        glGenSamplers(1, &objects.sampler);
        glSamplerParameteri(objects.sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(objects.sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(objects.sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(objects.sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glGenBuffers(1, &objects.unpackBuffer);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, objects.unpackBuffer);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STATIC_DRAW);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glGenTextures(16, objects.textures);
        for (GLuint texture : objects.textures) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        // Keeps the module's programs built while the instances under test come and go.
        keeper = host->Instantiate(kWidth, kHeight);
        ASSERT_NE(keeper, nullptr);
    }

    void TearDown() override {
        if (keeper) {
            EXPECT_TRUE(host->Deinstantiate(keeper));
        }
        inputs.clear();
        glDeleteSamplers(1, &objects.sampler);
        glDeleteBuffers(1, &objects.unpackBuffer);
        glDeleteTextures(16, objects.textures);
        ModuleTest::TearDown();
    }

    // A whole life of an instance under `odd` (none: a clean host): instantiate, the dancer's
    // first frames (`frames`, else the clean inputs), deinstantiate. The last frame's picture;
    // empty when a call failed.
    std::vector<float>
    Life(const Configuration& configuration, const OddState* odd,
         const std::vector<std::unique_ptr<hostkit::HostTexture>>* frames = nullptr) {
        const auto& pictures = frames ? *frames : inputs;
        hostkit::HostFramebuffer target;
        EXPECT_TRUE(target.Create(kWidth, kHeight, GL_RGBA8, odd ? odd->samples : 0));
        target.Clear(0.f, 0.f, 0.f, 0.f);
        if (odd)
            odd->set(objects);
        bool ok = true;
        void* instance = host->Instantiate(kWidth, kHeight);
        if (instance) {
            for (const auto& [name, value] : configuration.params)
                ok = host->SetParameter(instance, ParamIndex(name), value) && ok;
            for (int n = 0; n < kFrames; ++n)
                ok = host->SetTime(instance, n * kFrameTime) &&
                     host->Process(instance, pictures[static_cast<size_t>(n)].get(), target) && ok;
            ok = host->Deinstantiate(instance) && ok;
        }
        if (odd)
            odd->clear();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        if (!instance || !ok)
            return {};
        return target.ReadFloat();
    }

    // Each of `states` against a clean host, in every configuration.
    template <size_t N> void ExpectCleanPicturesAndStateBack(const OddState (&states)[N]) {
        for (const Configuration& configuration : kConfigurations) {
            SCOPED_TRACE(configuration.what);
            const std::vector<float> clean = Life(configuration, nullptr);
            ASSERT_FALSE(clean.empty());
            ASSERT_TRUE(host->Violations().empty()) << host->Violations().front();
            for (const OddState& odd : states) {
                SCOPED_TRACE(odd.what);
                const std::vector<float> got = Life(configuration, &odd);
                int differing = 0;
                for (size_t i = 0; i < got.size(); ++i)
                    differing += got[i] != clean[i];
                EXPECT_EQ(differing, 0) << "of " << got.size() << " channels";
                EXPECT_FALSE(got.empty()) << "a call failed";
                for (const std::string& violation : host->Violations())
                    ADD_FAILURE() << violation;
                host->ClearViolations();
            }
        }
    }

    HostObjects objects;
    std::vector<std::unique_ptr<hostkit::HostTexture>> inputs;
    void* keeper = nullptr;
};

TEST_F(HostState, OddHostStatesDrawWhatACleanHostGetsAndComeBackExactly) {
    ExpectCleanPicturesAndStateBack(kOddStates);
}

// A compatibility-profile context keeps the fixed-function state beside the core state. What
// still acts on shader draws (alpha test, polygon stipple, colour clamping, a polygon mode per
// face) the module switches off; the rest never reaches its draws. Either way the host gets
// back what it had.
const GLubyte kHalfStipple[8] = {0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xAA};

const OddState kLegacyStates[] = {
    {"alpha test, greater than 0.5",
     [](const HostObjects&) {
         glEnable(GL_ALPHA_TEST);
         glAlphaFunc(GL_GREATER, 0.5f);
     },
     [] {
         glDisable(GL_ALPHA_TEST);
         glAlphaFunc(GL_ALWAYS, 0.f);
     }},
    // Clamped, the analysis targets would lose their negative values.
    {"fragment and vertex colour clamping on",
     [](const HostObjects&) {
         glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_TRUE);
         glClampColor(GL_CLAMP_VERTEX_COLOR, GL_TRUE);
     },
     [] {
         glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FIXED_ONLY);
         glClampColor(GL_CLAMP_VERTEX_COLOR, GL_TRUE);
     }},
    {"read colour clamping on",
     [](const HostObjects&) { glClampColor(GL_CLAMP_READ_COLOR, GL_TRUE); },
     [] { glClampColor(GL_CLAMP_READ_COLOR, GL_FIXED_ONLY); }},
    {"polygon stipple, every other pixel",
     [](const HostObjects&) {
         GLubyte pattern[128];
         for (int row = 0; row < 32; ++row)
             for (int byte = 0; byte < 4; ++byte)
                 pattern[row * 4 + byte] = kHalfStipple[(row % 2) * 4 + byte];
         glPolygonStipple(pattern);
         glEnable(GL_POLYGON_STIPPLE);
     },
     [] { glDisable(GL_POLYGON_STIPPLE); }},
    // The screen quad's triangles then face away: outlined.
    {"back faces outlined, clockwise front faces",
     [](const HostObjects&) {
         glPolygonMode(GL_BACK, GL_LINE);
         glFrontFace(GL_CW);
     },
     [] {
         glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
         glFrontFace(GL_CCW);
     }},
    {"front faces outlined, back faces filled",
     [](const HostObjects&) { glPolygonMode(GL_FRONT, GL_LINE); },
     [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }},
    {"fixed-function 2D texturing on every unit, additive environment",
     [](const HostObjects&) {
         for (GLuint unit = 0; unit < 8; ++unit) {
             glActiveTexture(GL_TEXTURE0 + unit);
             glEnable(GL_TEXTURE_2D);
             glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
         }
         glActiveTexture(GL_TEXTURE0);
     },
     [] {
         for (GLuint unit = 0; unit < 8; ++unit) {
             glActiveTexture(GL_TEXTURE0 + unit);
             glDisable(GL_TEXTURE_2D);
             glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
         }
         glActiveTexture(GL_TEXTURE0);
     }},
    {"texture unit level-of-detail bias of 4",
     [](const HostObjects&) { glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 4.f); },
     [] { glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0.f); }},
    // Pointers into nothing: a draw that read them would crash.
    {"client vertex and colour arrays with bogus pointers",
     [](const HostObjects&) {
         glBindBuffer(GL_ARRAY_BUFFER, 0);
         glEnableClientState(GL_VERTEX_ARRAY);
         glVertexPointer(4, GL_FLOAT, 0, reinterpret_cast<const void*>(16));
         glEnableClientState(GL_COLOR_ARRAY);
         glColorPointer(4, GL_FLOAT, 0, reinterpret_cast<const void*>(32));
     },
     [] {
         glDisableClientState(GL_VERTEX_ARRAY);
         glDisableClientState(GL_COLOR_ARRAY);
         glVertexPointer(4, GL_FLOAT, 0, nullptr);
         glColorPointer(4, GL_FLOAT, 0, nullptr);
     }},
    {"linear red fog",
     [](const HostObjects&) {
         const GLfloat red[4] = {1.f, 0.f, 0.f, 1.f};
         glEnable(GL_FOG);
         glFogi(GL_FOG_MODE, GL_LINEAR);
         glFogf(GL_FOG_START, 0.f);
         glFogf(GL_FOG_END, 0.1f);
         glFogfv(GL_FOG_COLOR, red);
     },
     [] {
         const GLfloat black[4] = {0.f, 0.f, 0.f, 0.f};
         glDisable(GL_FOG);
         glFogi(GL_FOG_MODE, GL_EXP);
         glFogf(GL_FOG_START, 0.f);
         glFogf(GL_FOG_END, 1.f);
         glFogfv(GL_FOG_COLOR, black);
     }},
    {"lighting with light 0, colour material",
     [](const HostObjects&) {
         glEnable(GL_LIGHTING);
         glEnable(GL_LIGHT0);
         glEnable(GL_COLOR_MATERIAL);
     },
     [] {
         glDisable(GL_LIGHTING);
         glDisable(GL_LIGHT0);
         glDisable(GL_COLOR_MATERIAL);
     }},
    {"flat shading", [](const HostObjects&) { glShadeModel(GL_FLAT); },
     [] { glShadeModel(GL_SMOOTH); }},
    {"point sprites", [](const HostObjects&) { glEnable(GL_POINT_SPRITE); },
     [] { glDisable(GL_POINT_SPRITE); }},
    {"pixel transfer: red scaled to 0, blue biased by 1",
     [](const HostObjects&) {
         glPixelTransferf(GL_RED_SCALE, 0.f);
         glPixelTransferf(GL_BLUE_BIAS, 1.f);
     },
     [] {
         glPixelTransferf(GL_RED_SCALE, 1.f);
         glPixelTransferf(GL_BLUE_BIAS, 0.f);
     }},
};

class CompatibilityHostState : public HostState {
protected:
    hostkit::GLProfile Profile() const override { return hostkit::GLProfile::Compatibility; }
};

TEST_F(CompatibilityHostState, LegacyHostStatesDrawWhatACleanHostGetsAndComeBackExactly) {
    ExpectCleanPicturesAndStateBack(kLegacyStates);
}

// How a host may hand its input over: sampled with settings of its own (set on the texture, so
// no sampler object of the host's stands in), or with the picture in the lower-left of a larger
// allocation whose rest holds something loud. Each must draw what the clean input of the
// picture's size draws, with the scopes and render scales whose passes read the input
// differently.
struct OddInput {
    const char* what;
    int textureWidth, textureHeight; // the allocation; 0 keeps the picture's size
    std::function<void()> set;       // on the input, bound to GL_TEXTURE_2D
};

void MipmapsBiasedByThree() {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, 3.f);
}

const OddInput kOddInputs[] = {
    {"the GL's default mipmap filter, no mipmaps", 0, 0,
     [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR); }},
    {"a linear mipmap filter, no mipmaps", 0, 0,
     [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR); }},
    {"mipmaps with a level-of-detail bias of 3", 0, 0, MipmapsBiasedByThree},
    {"nearest filtering", 0, 0,
     [] {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
     }},
    {"repeating", 0, 0,
     [] {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
     }},
    {"a red border", 0, 0,
     [] {
         const GLfloat red[4] = {1.f, 0.f, 0.f, 1.f};
         glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, red);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
     }},
    {"padded by one texel", kWidth + 1, kHeight + 1, [] {}},
    {"padded to twice the size", 2 * kWidth, 2 * kHeight, [] {}},
    {"padded to 256 x 256", 256, 256, [] {}},
    {"padded, repeating, the default mipmap filter", 2 * kWidth, 2 * kHeight,
     [] {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
     }},
};

const Configuration kInputConfigurations[] = {
    {"full frame, full size", {{"Scope", 0.f}, {"Render_Scale", 1.f}}},
    {"full frame, 50 %", {{"Scope", 0.f}, {"Render_Scale", 3.f}}},
    {"person, full size", {{"Scope", 1.f}, {"Render_Scale", 1.f}}},
    {"person, 50 %", {{"Scope", 1.f}, {"Render_Scale", 3.f}}},
};

// The dancer's frames as `odd` hands them over. Outside the picture the allocation is opaque
// magenta, which any read beyond the picture would show.
std::vector<std::unique_ptr<hostkit::HostTexture>> OddFrames(const OddInput& odd) {
    std::vector<std::unique_ptr<hostkit::HostTexture>> frames;
    for (int n = 0; n < kFrames; ++n) {
        const hostkit::Image picture = hostkit::DancerFrame(kWidth, kHeight, n * kFrameTime);
        hostkit::Image allocation;
        allocation.width = odd.textureWidth ? odd.textureWidth : kWidth;
        allocation.height = odd.textureHeight ? odd.textureHeight : kHeight;
        allocation.rgba.resize(static_cast<size_t>(allocation.width) * allocation.height * 4);
        for (int y = 0; y < allocation.height; ++y)
            for (int x = 0; x < allocation.width; ++x) {
                uint8_t* texel =
                    &allocation.rgba[(static_cast<size_t>(y) * allocation.width + x) * 4];
                if (x < kWidth && y < kHeight) {
                    const uint8_t* source =
                        &picture.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                    std::copy(source, source + 4, texel);
                } else {
                    const uint8_t magenta[4] = {255, 0, 255, 255};
                    std::copy(magenta, magenta + 4, texel);
                }
            }
        auto texture = std::make_unique<hostkit::HostTexture>();
        EXPECT_TRUE(texture->Create(allocation));
        // The record names the picture inside the allocation.
        texture->width = kWidth;
        texture->height = kHeight;
        glBindTexture(GL_TEXTURE_2D, texture->handle);
        odd.set();
        glBindTexture(GL_TEXTURE_2D, 0);
        frames.push_back(std::move(texture));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return frames;
}

// The module samples the host's input with settings of its own, and reads only the picture,
// whatever the host left on the texture and however large the allocation. 8-bit storage
// explains a step of 1/255 where a padded input's coordinates round differently.
TEST_F(HostState, OddInputsDrawWhatTheCleanInputDraws) {
    for (const Configuration& configuration : kInputConfigurations) {
        SCOPED_TRACE(configuration.what);
        const std::vector<float> clean = Life(configuration, nullptr);
        ASSERT_FALSE(clean.empty());
        for (const OddInput& odd : kOddInputs) {
            SCOPED_TRACE(odd.what);
            const auto frames = OddFrames(odd);
            const std::vector<float> got = Life(configuration, nullptr, &frames);
            ASSERT_EQ(got.size(), clean.size()) << "a call failed";
            int differing = 0;
            float largest = 0.f;
            for (size_t i = 0; i < got.size(); ++i) {
                const float step = std::fabs(got[i] - clean[i]) * 255.f;
                differing += step > 1.01f;
                largest = std::max(largest, step);
            }
            EXPECT_EQ(differing, 0)
                << "of " << got.size() << " channels, up to " << largest << " / 255";
            for (const std::string& violation : host->Violations())
                ADD_FAILURE() << violation;
            host->ClearViolations();
        }
    }
}

// Without an image at its base level an input cannot be read with any sampler: the frame fails
// and says so once, the host's framebuffer keeps its picture, and the next readable input draws.
TEST_F(HostState, InputWithoutAnImageAtItsBaseLevelFailsTheFrame) {
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(kWidth, kHeight, GL_RGBA8));
    target.Clear(0.25f, 0.5f, 0.75f, 1.f);
    void* instance = host->Instantiate(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    const OddInput baseLevelOne{"base level 1 without an image", 0, 0,
                                [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1); }};
    const auto frames = OddFrames(baseLevelOne);

    testing_support::HostLogLines lines(*module);
    for (const auto& frame : frames)
        EXPECT_FALSE(host->Process(instance, frame.get(), target));
    const std::string log = lines.TakeText();
    EXPECT_NE(log.find("base level"), std::string::npos) << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;
    const std::vector<float> kept = target.ReadFloat();
    for (size_t i = 0; i < kept.size(); i += 4)
        ASSERT_NEAR(kept[i + 2], 0.75f, 1e-2) << "pixel " << i / 4;
    for (const std::string& violation : host->Violations())
        ADD_FAILURE() << violation;
    host->ClearViolations();

    EXPECT_TRUE(host->Process(instance, inputs[0].get(), target));
    EXPECT_TRUE(host->Deinstantiate(instance));
}

// Without GL 4.4's targetless bind the input check cannot tell a 2D texture from another kind
// without a bind that GL may refuse, and the refusal's error could not be told from the host's
// pending one: there every live texture counts, and the host's error stays pending. Without
// GL 4.5's direct queries the base-level check binds the texture.
class TextureCheckWithoutTargetQuery : public testing_support::GLSuiteTest {
protected:
    void SetUp() override {
        GLSuiteTest::SetUp();
        saved44 = __GLEW_VERSION_4_4;
        saved45 = __GLEW_VERSION_4_5;
        savedMultiBind = __GLEW_ARB_multi_bind;
        savedDsa = __GLEW_ARB_direct_state_access;
    }
    void TearDown() override {
        __GLEW_VERSION_4_4 = saved44;
        __GLEW_VERSION_4_5 = saved45;
        __GLEW_ARB_multi_bind = savedMultiBind;
        __GLEW_ARB_direct_state_access = savedDsa;
        GLSuiteTest::TearDown();
    }
    GLboolean saved44 = GL_FALSE, saved45 = GL_FALSE, savedMultiBind = GL_FALSE,
              savedDsa = GL_FALSE;
};

TEST_F(TextureCheckWithoutTargetQuery, KeepsTheHostsPendingErrorAndRaisesNone) {
    GLuint flat = 0, volume = 0, deleted = 0;
    glGenTextures(1, &flat);
    glBindTexture(GL_TEXTURE_2D, flat);
    glGenTextures(1, &volume);
    glBindTexture(GL_TEXTURE_3D, volume);
    glBindTexture(GL_TEXTURE_3D, 0);
    glGenTextures(1, &deleted);
    glBindTexture(GL_TEXTURE_2D, deleted);
    glDeleteTextures(1, &deleted);
    glBindTexture(GL_TEXTURE_2D, flat); // the host's binding, which must stay
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    __GLEW_VERSION_4_4 = GL_FALSE;
    __GLEW_VERSION_4_5 = GL_FALSE;
    __GLEW_ARB_multi_bind = GL_FALSE;
    __GLEW_ARB_direct_state_access = GL_FALSE;
    const struct {
        const char* what;
        GLuint name;
        bool live;
    } cases[] = {{"2D", flat, true},
                 {"3D", volume, true},
                 {"deleted", deleted, false},
                 {"never made", 999999, false},
                 {"zero", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        glEnable(0xFFFF); // the host's GL_INVALID_ENUM, left pending
        EXPECT_EQ(ffglex::IsLive2DTexture(c.name), c.live);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), flat);
    }

    // The base-level check reads through a binding of its own there, and gives the host's back.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint baseLevelOne = 0;
    glGenTextures(1, &baseLevelOne);
    glBindTexture(GL_TEXTURE_2D, baseLevelOne);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1);
    glBindTexture(GL_TEXTURE_2D, flat);
    EXPECT_TRUE(ffglex::HasBaseLevelImage(flat));
    EXPECT_FALSE(ffglex::HasBaseLevelImage(baseLevelOne));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), flat);

    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &flat);
    glDeleteTextures(1, &volume);
    glDeleteTextures(1, &baseLevelOne);
}

} // namespace
