// Calls on another GL context than the instance's: refused before any GL call, and a
// deinstantiation there leaves the instance's GL objects for its own context to release.
#include "GLContext.h"
#include "Host.h"
#include "HostTextures.h"
#include "LiveGLObjects.h"
#include "Module.h"
#include "ModuleMapping.h"
#include "support/HostLogLines.h"
#include "support/ModuleFixture.h"
#include "support/StructuredPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 64, kHeight = 36;

hostkit::Image Pattern() {
    return testing_support::StructuredPattern(kWidth, kHeight);
}

// What one context holds for the host: an input picture and an output to draw into.
struct HostSide {
    std::unique_ptr<hostkit::GLContext> context;
    hostkit::HostTexture input;
    hostkit::HostFramebuffer output;
};

class WrongContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (HostSide& side : sides) {
            std::string error;
            side.context = hostkit::GLContext::Create(&error);
            ASSERT_TRUE(side.context) << error;
            ASSERT_TRUE(side.input.Create(Pattern()));
            ASSERT_TRUE(side.output.Create(kWidth, kHeight));
        }
        std::string error;
        threadsBefore = testing_support::ThreadCount();
        module = hostkit::Module::Load(testing_support::ShippedModulePath(), &error);
        ASSERT_TRUE(module) << error;
        host = std::make_unique<hostkit::Host>(*module);
    }
    void TearDown() override {
        EXPECT_TRUE(host->Violations().empty()) << host->Violations().front();
        for (int c : {0, 1}) {
            On(c);
            sides[c].input.Release();
            sides[c].output.Release();
        }
        EXPECT_TRUE(host->Deinitialise());
        host.reset();
        module.reset();
        // The module's writer ends once idle: the test ends with no thread of it left.
        EXPECT_TRUE(testing_support::WaitForThreads(threadsBefore));
    }

    void On(int c) { ASSERT_TRUE(sides[c].context->MakeCurrent()); }
    void* Instantiate(int c) {
        On(c);
        void* instance = host->Instantiate(kWidth, kHeight);
        EXPECT_NE(instance, nullptr);
        return instance;
    }
    // One frame at host time t into the context's output; the output's pixels.
    std::vector<uint8_t> Frame(int c, void* instance, double t) {
        On(c);
        HostSide& side = sides[c];
        EXPECT_TRUE(host->SetTime(instance, t));
        EXPECT_TRUE(host->Process(instance, &side.input, side.output));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return side.output.ReadImage().rgba;
    }
    FFResult Raw(uint32_t code, const void* input, void* instance) {
        return host->Call(code, input, instance, "raw call").UIntValue;
    }

    HostSide sides[2];
    std::unique_ptr<hostkit::Module> module;
    std::unique_ptr<hostkit::Host> host;
    size_t threadsBefore = 0;
};

TEST_F(WrongContextTest, CallsThatTouchGLAreRefusedOnAnotherContext) {
    void* a = Instantiate(0);
    void* b = Instantiate(1);
    void* twin = Instantiate(1);
    ASSERT_EQ(Frame(1, b, 0.0), Frame(1, twin, 0.0));

    // Instance a's calls with context 1 current, between frames of b and its twin.
    On(1);
    hostkit::HostFramebuffer& out = sides[1].output;
    FFGLTextureStruct texture{kWidth, kHeight, kWidth, kHeight, sides[1].input.handle};
    FFGLTextureStruct* inputs[] = {&texture};
    ProcessOpenGLStruct frame{1, inputs, out.fbo};
    FFGLViewportStruct viewport{0, 0, 32, 18};
    SetParameterStruct value{0, ffMixedFromFloat(1.f)};
    SetParameterElementValueStruct element{0, 0, ffMixedFromFloat(1.f)};
    const struct {
        uint32_t code;
        const void* input;
    } refused[] = {{FF_PROCESS_OPENGL, &frame},
                   {FF_RESIZE, &viewport},
                   {FF_SET_PARAMETER, &value},
                   {FF_SET_PARAMETER_ELEMENT_VALUE, &element}};
    for (const auto& call : refused) {
        out.Clear(0, 0, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
        testing_support::HostLogLines log(*module);
        EXPECT_EQ(Raw(call.code, call.input, a), FF_FAIL) << "code " << call.code;
        const std::vector<std::string> lines = log.Take();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ASSERT_EQ(lines.size(), 1u) << "code " << call.code;
        EXPECT_NE(lines[0].find("another GL context"), std::string::npos) << lines[0];
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "code " << call.code;
        const std::vector<uint8_t> drawn = out.ReadImage().rgba;
        EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](uint8_t v) { return v == 0; }))
            << "code " << call.code << " drew";
    }
    // Reading a value draws nothing and is answered anywhere.
    EXPECT_NE(host->Call(FF_GET_PARAMETER, 0u, a, "get on another context").UIntValue, FF_FAIL);

    // The innocent instances of context 1 go on exactly like each other, without GL errors.
    for (double t : {1 / 60.0, 2 / 60.0, 3 / 60.0})
        EXPECT_EQ(Frame(1, b, t), Frame(1, twin, t)) << "t " << t;
    // And a still works on its own context.
    Frame(0, a, 1 / 60.0);

    On(0);
    EXPECT_TRUE(host->Deinstantiate(a));
    On(1);
    EXPECT_TRUE(host->Deinstantiate(b));
    EXPECT_TRUE(host->Deinstantiate(twin));
}

TEST_F(WrongContextTest, DeinstantiateOnAnotherContextReleasesLaterOnItsOwn) {
    On(1);
    const hostile::LiveGLObjects before = hostile::CountLiveGLObjects();
    void* d = Instantiate(1);
    Frame(1, d, 0.0);
    const hostile::LiveGLObjects withD = hostile::CountLiveGLObjects();
    ASSERT_NE(withD, before);

    // Context 0's instances were made in the same order, so they hold the same GL names.
    void* c = Instantiate(0);
    void* twin = Instantiate(0);
    ASSERT_EQ(Frame(0, c, 0.0), Frame(0, twin, 0.0));

    On(0);
    testing_support::HostLogLines log(*module);
    EXPECT_TRUE(host->Deinstantiate(d));
    EXPECT_EQ(log.Take().size(), 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(host->Call(FF_GET_PARAMETER, 0u, d, "get on the gone instance").UIntValue, FF_FAIL);
    for (double t : {1 / 60.0, 2 / 60.0, 3 / 60.0})
        EXPECT_EQ(Frame(0, c, t), Frame(0, twin, t)) << "t " << t;

    // Its objects wait on context 1 until a call arrives there.
    On(1);
    EXPECT_EQ(hostile::CountLiveGLObjects(), withD);
    void* next = Instantiate(1);
    const std::vector<std::string> released = log.Take();
    ASSERT_EQ(released.size(), 1u);
    EXPECT_NE(released[0].find("released the GL objects"), std::string::npos) << released[0];
    EXPECT_TRUE(host->Deinstantiate(next));
    EXPECT_EQ(hostile::CountLiveGLObjects(), before);

    On(0);
    EXPECT_TRUE(host->Deinstantiate(c));
    EXPECT_TRUE(host->Deinstantiate(twin));
}

} // namespace
