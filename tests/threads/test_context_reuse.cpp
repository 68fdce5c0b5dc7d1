// A host closes an output window while an instance lives there and opens a new one, and the
// driver hands the new context the old one's address. Whether the old instance is
// deinstantiated before or after a new instance starts there, the module must neither delete
// nor draw with the new context's objects under the old names: the host's objects stay, no GL
// error is left, and the new instance draws the picture a context of its own gives.
#include "ContextAlias.h"
#include "GLContext.h"
#include "Host.h"
#include "HostTextures.h"
#include "Module.h"
#include "support/ModuleFixture.h"
#include "support/StructuredPattern.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 36;

hostkit::Image Pattern() {
    return testing_support::StructuredPattern(kWidth, kHeight);
}

// Channels that differ between two pictures of the same size.
int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

// A window: its context, input and output.
struct Window {
    std::unique_ptr<hostkit::GLContext> context;
    hostkit::HostTexture input;
    hostkit::HostFramebuffer output;

    void Open() {
        std::string error;
        context = hostkit::GLContext::Create(&error);
        ASSERT_TRUE(context) << error;
        ASSERT_TRUE(input.Create(Pattern()));
        ASSERT_TRUE(output.Create(kWidth, kHeight));
    }
    void Close() {
        context->MakeCurrent();
        input.Release();
        output.Release();
        context->ReleaseCurrent();
        context.reset();
    }
};

// The host's own objects on a context, made so that their names are the ones the module's
// objects had on the old context.
struct HostObjects {
    std::vector<GLuint> textures = std::vector<GLuint>(24);
    std::vector<GLuint> framebuffers = std::vector<GLuint>(12);
    std::vector<GLuint> vertexArrays = std::vector<GLuint>(4);

    void Create() {
        glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
        for (GLuint texture : textures) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
        for (size_t i = 0; i < framebuffers.size(); ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i],
                                   0);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGenVertexArrays(static_cast<GLsizei>(vertexArrays.size()), vertexArrays.data());
        for (GLuint vertexArray : vertexArrays)
            glBindVertexArray(vertexArray);
        glBindVertexArray(0);
    }
    // Objects of each kind still there, as "textures 24/24, ...".
    std::string Alive() const {
        auto count = [](const std::vector<GLuint>& names, GLboolean (*is)(GLuint)) {
            int alive = 0;
            for (GLuint name : names)
                alive += is(name) == GL_TRUE;
            return std::to_string(alive) + "/" + std::to_string(names.size());
        };
        return "textures " + count(textures, [](GLuint n) { return glIsTexture(n); }) +
               ", framebuffers " +
               count(framebuffers, [](GLuint n) { return glIsFramebuffer(n); }) +
               ", vertex arrays " +
               count(vertexArrays, [](GLuint n) { return glIsVertexArray(n); });
    }
    std::string AllAlive() const { return "textures 24/24, framebuffers 12/12, vertex arrays 4/4"; }
    void Release() {
        glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        glDeleteVertexArrays(static_cast<GLsizei>(vertexArrays.size()), vertexArrays.data());
    }
};

class ContextReuseTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        module = hostkit::Module::Load(testing_support::ShippedModulePath(), &error);
        ASSERT_TRUE(module) << error;
        host = std::make_unique<hostkit::Host>(*module);
    }
    void TearDown() override {
        context_alias::Clear();
        EXPECT_TRUE(host->Violations().empty()) << host->Violations().front();
        EXPECT_TRUE(host->Deinitialise());
        host.reset();
        module.reset();
    }

    // At half size, so that the main pass draws into a pooled target.
    void* Instantiate() {
        if (params.empty())
            params = host->Parameters();
        void* instance = host->Instantiate(kWidth, kHeight);
        EXPECT_NE(instance, nullptr);
        const int scale = host->FindParameter(params, "Render_Scale");
        EXPECT_GE(scale, 0);
        EXPECT_TRUE(host->SetParameter(instance, static_cast<uint32_t>(scale), 3.f));
        return instance;
    }
    std::vector<uint8_t> Frame(Window& window, void* instance, double t) {
        window.context->MakeCurrent();
        EXPECT_TRUE(host->SetTime(instance, t));
        EXPECT_TRUE(host->Process(instance, &window.input, window.output));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "t " << t;
        return window.output.ReadImage().rgba;
    }

    std::unique_ptr<hostkit::Module> module;
    std::unique_ptr<hostkit::Host> host;
    std::vector<hostkit::ParamInfo> params;
};

TEST_P(ContextReuseTest, ANewContextAtAGoneContextsAddressKeepsItsObjectsAndPicture) {
    const bool oldGoesFirst = GetParam();
    // The window that closes, with an instance that has drawn there, and a window of its own
    // for the reference picture, opened before the other closes so that it cannot take the
    // address.
    Window closing, reference, reopened;
    closing.Open();
    void* const old = Instantiate();
    Frame(closing, old, 0.0);
    reference.Open();
    void* const twin = Instantiate();
    void* const oldAddress = closing.context->Handle();
    closing.Close();

    // The new window at the old address.
    reopened.Open();
    context_alias::Set(reopened.context->Handle(), oldAddress);
    HostObjects objects;
    objects.Create();
    ASSERT_EQ(objects.Alive(), objects.AllAlive());

    if (oldGoesFirst) {
        EXPECT_TRUE(host->Deinstantiate(old));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(objects.Alive(), objects.AllAlive()) << "after the old instance went";
    }
    reopened.context->MakeCurrent();
    void* const fresh = Instantiate();
    for (double t : {0.0, 1 / 60.0, 2 / 60.0})
        EXPECT_EQ(Differing(Frame(reopened, fresh, t), Frame(reference, twin, t)), 0) << "t " << t;
    reopened.context->MakeCurrent();
    EXPECT_EQ(objects.Alive(), objects.AllAlive()) << "after the new instance drew";

    if (!oldGoesFirst) {
        // The old instance's frame would draw with the gone context's names: refused.
        FFGLTextureStruct texture{kWidth, kHeight, kWidth, kHeight, reopened.input.handle};
        FFGLTextureStruct* inputs[] = {&texture};
        ProcessOpenGLStruct frame{1, inputs, reopened.output.fbo};
        EXPECT_EQ(host->Call(FF_PROCESS_OPENGL, &frame, old, "old frame").UIntValue, FF_FAIL);
        EXPECT_TRUE(host->Deinstantiate(old));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(objects.Alive(), objects.AllAlive()) << "after the old instance went";
        EXPECT_EQ(Differing(Frame(reopened, fresh, 3 / 60.0), Frame(reference, twin, 3 / 60.0)), 0);
    }

    reopened.context->MakeCurrent();
    EXPECT_TRUE(host->Deinstantiate(fresh));
    EXPECT_EQ(objects.Alive(), objects.AllAlive()) << "after the new instance went";
    objects.Release();
    reference.context->MakeCurrent();
    EXPECT_TRUE(host->Deinstantiate(twin));
    context_alias::Clear();
    reference.Close();
    reopened.Close();
}

INSTANTIATE_TEST_SUITE_P(OldInstance, ContextReuseTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("DeinstantiatedFirst")
                                               : std::string("DeinstantiatedLast");
                         });

} // namespace
