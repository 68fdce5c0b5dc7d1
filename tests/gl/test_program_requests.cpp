// Programs requested without waiting. A request only queues the build; a frame starts it. Where
// the driver builds in the background the start reads no result, so nothing waits for the
// build; where it does not, or where the host allowed no compiler threads, the start builds in
// full, after the frame's drawing. Either way the program comes out usable, a broken one fails,
// and a second request for the same sources starts no build.
#include "support/GLSuiteTest.h"

#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/FFGLShader.h"
#include "sdk/ffglex/ProgramCache.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

const char kVertex[] = "#version 410 core\n"
                       "layout(location = 0) in vec4 vPosition;\n"
                       "void main() { gl_Position = vPosition; }\n";

// A fragment text no other test builds, so each request starts a build of its own.
std::string Fragment(int serial, const char* colour) {
    return "#version 410 core\n// request " + std::to_string(serial) +
           "\nout vec4 fragColor;\nvoid main() { fragColor = " + colour + "; }\n";
}

ffglex::ProgramState PollUntilDone(ffglex::FFGLShader& shader) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ffglex::ProgramState state = shader.Poll();
    while (state == ffglex::ProgramState::Building && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state = shader.Poll();
    }
    return state;
}

class ProgramRequests : public testing_support::GLSuiteTest {
protected:
    void SetUp() override {
        GLSuiteTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!GLEW_KHR_parallel_shader_compile)
            GTEST_SKIP() << "the driver has no GL_KHR_parallel_shader_compile";
    }
    void TearDown() override {
        if (glMaxShaderCompilerThreadsKHR)
            glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);
        GLSuiteTest::TearDown();
    }
};

TEST_F(ProgramRequests, BuildInTheBackgroundOrInFullAtTheRequest) {
    const struct {
        const char* what;
        GLuint threads;
        bool background;
    } cases[] = {{"compiler threads allowed", 0xFFFFFFFFu, true},
                 {"no compiler threads", 0u, false}};
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        glMaxShaderCompilerThreadsKHR(c.threads);
        EXPECT_EQ(ffglex::ProgramCache::BuildsInBackground(), c.background);

        ffglex::FFGLShader green, twin, broken;
        const std::string source = Fragment(++serial, "vec4(0.0, 1.0, 0.0, 1.0)");
        int builds = ffglex::ProgramCache::Builds();
        const int blocking = ffglex::ProgramCache::BlockingBuilds();
        ASSERT_TRUE(green.Request(kVertex, source));
        EXPECT_EQ(ffglex::ProgramCache::Builds(), builds + 1);
        // Queued: nothing is built until a frame starts it.
        EXPECT_EQ(green.Poll(), ffglex::ProgramState::Building);
        EXPECT_EQ(ffglex::ProgramCache::BlockingBuilds(), blocking);
        ASSERT_TRUE(ffglex::ProgramCache::StartNext(ffglex::CurrentGLContextId()));
        EXPECT_FALSE(ffglex::ProgramCache::StartNext(ffglex::CurrentGLContextId()));
        // Only a build without background threads is read at its start, and that read waits.
        EXPECT_EQ(ffglex::ProgramCache::BlockingBuilds(), blocking + (c.background ? 0 : 1));
        ASSERT_EQ(PollUntilDone(green), ffglex::ProgramState::Ready);
        EXPECT_TRUE(green.IsReady());
        EXPECT_EQ(ffglex::ProgramCache::BlockingBuilds(), blocking + (c.background ? 0 : 1));

        // The same sources again: the cached program, ready at once, no new build.
        builds = ffglex::ProgramCache::Builds();
        ASSERT_TRUE(twin.Request(kVertex, source));
        EXPECT_EQ(twin.Poll(), ffglex::ProgramState::Ready);
        EXPECT_EQ(twin.GetGLID(), green.GetGLID());
        EXPECT_EQ(ffglex::ProgramCache::Builds(), builds);

        // The program draws.
        ffglex::FFGLFBO target;
        ASSERT_TRUE(target.Create(4, 4, GL_RGBA8));
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, 4, 4);
        green.Use();
        quad.Draw();
        glUseProgram(0);
        unsigned char pixel[4] = {};
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.Release();
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 255);
        EXPECT_EQ(pixel[3], 255);

        // A fragment stage that does not compile fails, holds no program and is not cached.
        ASSERT_TRUE(broken.Request(kVertex, Fragment(++serial, "undeclared")));
        ASSERT_TRUE(ffglex::ProgramCache::StartNext(ffglex::CurrentGLContextId()));
        EXPECT_EQ(PollUntilDone(broken), ffglex::ProgramState::Failed);
        EXPECT_FALSE(broken.IsReady());
        EXPECT_EQ(broken.Poll(), ffglex::ProgramState::Failed);

        green.FreeGLResources();
        EXPECT_TRUE(twin.IsReady()) << "released by one holder, kept for the other";
        twin.FreeGLResources();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

} // namespace
