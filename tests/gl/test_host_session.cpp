// The host session on a GL context the caller owns, as the live host's window runs it: the
// caller's framebuffers and viewport come back from every frame as the caller left them, its
// own picture untouched, while the module draws the session's output.
#include "HostSession.h"
#include "SyntheticDancer.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Opens a session on a context made here, binds known state before each of two frames, and queries
// GL straight after Process. Pixel checks wait until after the loop, since reading them back may
// touch the bindings under test.
TEST(HostSessionOnCallersContext, GivesTheCallersFramebufferAndViewportBack) {
    std::string error;
    std::unique_ptr<hostkit::GLContext> window = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(window) << error;
    ASSERT_TRUE(hostkit::LoadHostGL(&error)) << error;
    {
        const int width = 64, height = 36;
        // At 32 x 18 this differs from the session's 64 x 36, so the two sizes cannot be confused.
        hostkit::HostFramebuffer mine;
        ASSERT_TRUE(mine.Create(32, 18));
        mine.Clear(0.25f, 0.5f, 0.75f, 1);
        const hostkit::Image before = mine.ReadImage();
        hostkit::HostFramebuffer otherRead;
        ASSERT_TRUE(otherRead.Create(8, 8));

        hostkit::HostSession session;
        ASSERT_TRUE(session.OpenOnCurrentContext(testing_support::ShippedModulePath(), &error))
            << error;
        ASSERT_TRUE(session.Instantiate(width, height, &error)) << error;
        ASSERT_TRUE(session.SetPicture(hostkit::DancerFrame(width, height, 0.0), &error)) << error;
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            // Draw and read get different objects: restoring both through GL_FRAMEBUFFER would
            // leave one of them wrong.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mine.fbo);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, otherRead.fbo);
            // Matches no framebuffer's full size, yet fits inside the caller's: 3 + 20 is within
            // 32 and 4 + 10 within 18.
            glViewport(3, 4, 20, 10);
            ASSERT_TRUE(session.Process(frame / 60.0, 120, 0, &error)) << error;
            GLint draw = 0, read = 0, viewport[4] = {};
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
            glGetIntegerv(GL_VIEWPORT, viewport);
            EXPECT_EQ(static_cast<GLuint>(draw), mine.fbo);
            EXPECT_EQ(static_cast<GLuint>(read), otherRead.fbo);
            EXPECT_EQ(viewport[0], 3);
            EXPECT_EQ(viewport[1], 4);
            EXPECT_EQ(viewport[2], 20);
            EXPECT_EQ(viewport[3], 10);
        }
        // Compared byte for byte, so a stray draw or clear that changes a pixel fails.
        EXPECT_EQ(mine.ReadImage().rgba, before.rgba);
        const hostkit::Image output = session.Output(0);
        ASSERT_EQ(output.width, width);
        EXPECT_TRUE(std::any_of(output.rgba.begin(), output.rgba.end(), [](uint8_t value) {
            return value > 0;
        })) << "the module drew nothing";
        EXPECT_EQ(session.ViolationReport(), "");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        session.Close();
    }
    // The block above has ended, so the session and framebuffers are destroyed while their context
    // still exists.
    window.reset();
}

} // namespace
