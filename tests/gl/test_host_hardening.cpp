// What a careless or hostile host can do beyond bad values: instance IDs that are not live
// instances, calls without a current context, inputs that are not 2D textures, its own pending
// GL error, and instances on two contexts with GPU pass timing on.
#include "support/ModuleFixture.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using testing_support::ModuleTest;

namespace {

class HostHardening : public ModuleTest {
protected:
    void SetUp() override {
        LoadModule(testing_support::ShippedModulePath());
        ASSERT_TRUE(host->Initialise());
        ASSERT_TRUE(input.Create(testing_support::SolidImage(16, 9, 0.6f, 0.4f, 0.2f, 1.f)));
        ASSERT_TRUE(target.Create(16, 9));
    }
    void TearDown() override {
        input.Release();
        target.Release();
        ModuleTest::TearDown();
    }
    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
};

// Every instance code with a well-formed record: an unknown ID must fail on each of them
// before anything behind the ID is read or written.
void ExpectEveryInstanceCallFails(const hostkit::Module& module, void* id,
                                  const hostkit::HostFramebuffer& target,
                                  const hostkit::HostTexture& input) {
    SetParameterStruct setParam{0, ffMixedFromFloat(0.5f)};
    double seconds = 1.0;
    FFGLViewportStruct viewport{0, 0, 16, 9};
    SetParameterElementValueStruct setElement{0, 0, ffMixedFromFloat(1.f)};
    SetBeatinfoStruct beat{120.f, 0.5f};
    SetHostinfoStruct hostInfo{"host", "1"};
    char name[32] = {};
    GetStringStruct displayName{0, {name, sizeof name}};
    GetParamEventsStruct events{5, nullptr};
    FFGLTextureStruct texture{16, 9, 16, 9, input.handle};
    FFGLTextureStruct* textures[1] = {&texture};
    ProcessOpenGLStruct frame{1, textures, target.fbo};
    const struct {
        uint32_t code;
        FFMixed input;
    } calls[] = {
        {FF_GET_PARAMETER_DISPLAY, ffMixedFromUInt(0)},
        {FF_SET_PARAMETER, ffMixedFromPointer(&setParam)},
        {FF_GET_PARAMETER, ffMixedFromUInt(0)},
        {FF_GET_IN_PARAMETER_STATUS, ffMixedFromUInt(0)},
        {FF_PROCESS_OPENGL, ffMixedFromPointer(&frame)},
        {FF_SET_TIME, ffMixedFromPointer(&seconds)},
        {FF_RESIZE, ffMixedFromPointer(&viewport)},
        {FF_SET_PARAMETER_ELEMENT_VALUE, ffMixedFromPointer(&setElement)},
        {FF_SET_BEATINFO, ffMixedFromPointer(&beat)},
        {FF_SET_HOSTINFO, ffMixedFromPointer(&hostInfo)},
        {FF_SET_SAMPLERATE, ffMixedFromUInt(48000)},
        {FF_GET_PARAMETER_DISPLAY_NAME, ffMixedFromPointer(&displayName)},
        {FF_GET_PARAMETER_EVENTS, ffMixedFromPointer(&events)},
        {FF_CONNECT, ffMixedFromUInt(0)},
        {FF_DISCONNECT, ffMixedFromUInt(0)},
        {FF_DEINSTANTIATE_GL, ffMixedFromUInt(0)},
    };
    for (const auto& call : calls)
        EXPECT_EQ(module.plugMain(call.code, call.input, id).UIntValue, FF_FAIL)
            << "code " << call.code << " with instance " << id;
}

TEST_F(HostHardening, UnknownInstanceIdsFailWithoutTouchingMemory) {
    void* live = host->Instantiate(16, 9);
    ASSERT_NE(live, nullptr);
    void* stale = host->Instantiate(16, 9);
    ASSERT_NE(stale, nullptr);
    ASSERT_TRUE(host->Deinstantiate(stale));

    // A block the host never got from the module: it must stay as it is.
    std::vector<unsigned char> zeroed(4096, 0);
    std::vector<unsigned char> pattern(4096, 0xA5);
    for (void* id : {stale, reinterpret_cast<void*>(uintptr_t{1}),
                     static_cast<void*>(zeroed.data()), static_cast<void*>(pattern.data())})
        ExpectEveryInstanceCallFails(*module, id, target, input);
    EXPECT_EQ(std::vector<unsigned char>(4096, 0), zeroed);
    EXPECT_EQ(std::vector<unsigned char>(4096, 0xA5), pattern);

    // The live instance is untouched by all of it and still draws.
    EXPECT_TRUE(host->Process(live, &input, target));
    EXPECT_TRUE(host->Deinstantiate(live));
    EXPECT_FALSE(host->Deinstantiate(live));
}

TEST_F(HostHardening, InstantiateWithoutCurrentContextFailsAndLatchesNothing) {
    ASSERT_TRUE(context->ReleaseCurrent());
    FFGLViewportStruct viewport{0, 0, 16, 9};
    // Straight through plugMain: the host's state check needs a context.
    EXPECT_EQ(module->plugMain(FF_INSTANTIATE_GL, ffMixedFromPointer(&viewport), nullptr).UIntValue,
              FF_FAIL);
    ASSERT_TRUE(context->MakeCurrent());
    void* instance = host->Instantiate(16, 9);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(host->Process(instance, &input, target));
    EXPECT_TRUE(host->Deinstantiate(instance));
}

// Each kind of handle that names no live 2D texture.
TEST_F(HostHardening, InputsThatAreNotLive2DTexturesFailTheFrameCleanly) {
    void* instance = host->Instantiate(16, 9);
    ASSERT_NE(instance, nullptr);
    ProcessFrame(instance, input, target);

    GLuint deleted = 0;
    glGenTextures(1, &deleted);
    glBindTexture(GL_TEXTURE_2D, deleted);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &deleted);
    GLuint volume = 0;
    glGenTextures(1, &volume);
    glBindTexture(GL_TEXTURE_3D, volume);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 16, 9, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_3D, 0);
    GLuint rectangle = 0;
    glGenTextures(1, &rectangle);
    glBindTexture(GL_TEXTURE_RECTANGLE, rectangle);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 16, 9, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const struct {
        const char* what;
        GLuint handle;
    } cases[] = {
        {"deleted", deleted}, {"never made", 999999}, {"3D", volume}, {"rectangle", rectangle}};
    for (const auto& c : cases) {
        hostkit::HostTexture wrong;
        wrong.handle = c.handle;
        wrong.width = wrong.textureWidth = 16;
        wrong.height = wrong.textureHeight = 9;
        EXPECT_FALSE(host->Process(instance, &wrong, target)) << c.what;
        wrong.handle = 0;
        EXPECT_TRUE(host->Violations().empty()) << c.what << ": " << host->Violations().front();
        host->ClearViolations();
    }
    // The instance goes on drawing with a good input.
    ProcessFrame(instance, input, target);
    glDeleteTextures(1, &volume);
    glDeleteTextures(1, &rectangle);
    EXPECT_TRUE(host->Deinstantiate(instance));
}

// The host may hand over a context with an error of its own pending; the module's first frame
// creates every target and must neither mistake that error for its own nor clear it.
TEST_F(HostHardening, HostsPendingErrorSurvivesTargetCreation) {
    void* instance = host->Instantiate(16, 9);
    ASSERT_NE(instance, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.width, target.height);
    FFGLTextureStruct texture{16, 9, 16, 9, input.handle};
    FFGLTextureStruct* textures[1] = {&texture};
    ProcessOpenGLStruct frame{1, textures, target.fbo};
    glEnable(0xFFFF); // GL_INVALID_ENUM, left pending
    EXPECT_EQ(module->plugMain(FF_PROCESS_OPENGL, ffMixedFromPointer(&frame), instance).UIntValue,
              FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The frame drew: the output is not the cleared target.
    std::vector<float> px = target.ReadFloat();
    EXPECT_GT(px[3], 0.5f);
    EXPECT_TRUE(host->Deinstantiate(instance));
}

class PassTimesOn : public ModuleTest {
protected:
    void SetUp() override {
        // Read when the module loads.
        setenv("FX_PASS_TIMES", "1", 1);
        LoadModule(testing_support::ShippedModulePath());
    }
    void TearDown() override {
        ModuleTest::TearDown();
        unsetenv("FX_PASS_TIMES");
    }
};

class PassTimesOnTwoContexts : public PassTimesOn {};

// Hosts time each effect with a time-elapsed query of their own around the call. The pass
// times must leave it running as the host's query and let the host end it; the host kit's
// check reports any error a call leaves.
TEST_F(PassTimesOn, AHostsTimeElapsedQueryAroundTheCallStaysTheHosts) {
    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(input.Create(testing_support::SolidImage(16, 9, 0.5f, 0.5f, 0.5f, 1.f)));
    ASSERT_TRUE(target.Create(16, 9));
    void* instance = host->Instantiate(16, 9);
    ASSERT_NE(instance, nullptr);
    GLuint hostTimer = 0;
    glGenQueries(1, &hostTimer);
    int failedFrames = 0, otherQueries = 0, failedEnds = 0;
    const int frames = 3;
    for (int frame = 0; frame < frames; ++frame) {
        glBeginQuery(GL_TIME_ELAPSED, hostTimer);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        failedFrames += !host->Process(instance, &input, target);
        GLint current = 0;
        glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &current);
        otherQueries += static_cast<GLuint>(current) != hostTimer;
        glEndQuery(GL_TIME_ELAPSED);
        failedEnds += glGetError() != GL_NO_ERROR;
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(hostTimer, GL_QUERY_RESULT, &nanoseconds);
        EXPECT_GT(nanoseconds, 0u) << "frame " << frame;
    }
    EXPECT_EQ(failedFrames, 0) << "of " << frames << " frames";
    EXPECT_EQ(otherQueries, 0) << "frames after which the host's query was not current";
    EXPECT_EQ(failedEnds, 0) << "frames whose query the host could not end";
    EXPECT_TRUE(host->Violations().empty()) << host->Violations().front();
    host->ClearViolations();
    glDeleteQueries(1, &hostTimer);
    EXPECT_TRUE(host->Deinstantiate(instance));
}

TEST_F(PassTimesOnTwoContexts, EachContextTimesWithItsOwnQueries) {
    std::string error;
    std::unique_ptr<hostkit::GLContext> other = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(other) << error;
    struct Side {
        hostkit::GLContext* context = nullptr;
        void* instance = nullptr;
        hostkit::HostTexture input;
        hostkit::HostFramebuffer target;
    };
    Side sides[2];
    sides[0].context = context.get();
    sides[1].context = other.get();
    for (Side& side : sides) {
        ASSERT_TRUE(side.context->MakeCurrent());
        ASSERT_TRUE(side.input.Create(testing_support::SolidImage(16, 9, 0.5f, 0.5f, 0.5f, 1.f)));
        ASSERT_TRUE(side.target.Create(16, 9));
        side.instance = host->Instantiate(16, 9);
        ASSERT_NE(side.instance, nullptr);
    }
    for (int frame = 0; frame < 3; ++frame)
        for (Side& side : sides) {
            ASSERT_TRUE(side.context->MakeCurrent());
            EXPECT_TRUE(host->Process(side.instance, &side.input, side.target));
        }
    EXPECT_TRUE(host->Violations().empty()) << host->Violations().front();
    for (Side& side : sides) {
        ASSERT_TRUE(side.context->MakeCurrent());
        EXPECT_TRUE(host->Deinstantiate(side.instance));
        side.input.Release();
        side.target.Release();
    }
    ASSERT_TRUE(context->MakeCurrent());
}

} // namespace
